// The blur's vector passes, one source built once per instruction set (SoftenTwin.cpp): each
// lane carries one line through the recurrences (SoftenRecurrences.h), so the lanes give the
// bits of the plain line filter. Interleaving independent lines hides the latency of the
// recurrence, which otherwise bounds the speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qualifier/SoftenCoefficients.h"
#include "simd/InstructionSet.h"

namespace HXFilter {

struct SoftenTwin {
  // Rows of a plane into another plane apart from it, groups of four at a time from the first;
  // returns the rows done (the rest are the caller's).
  int32_t (*filterRows)(const SoftenCoefficients &q, const float *source, int32_t sourceRowBytes,
                        float *destination, int32_t destinationRowBytes, int32_t width,
                        int32_t height);
  // Every column of a plane into another plane apart from it, swept row by row: 3 · width
  // floats of scratch.
  void (*filterColumnsBySweep)(const SoftenCoefficients &q, const float *source,
                               std::ptrdiff_t sourceStep, float *destination,
                               std::ptrdiff_t destinationStep, int32_t width, int32_t height,
                               float *scratch);
  // Columns of a plane filtered in place (or into another), groups of adjacent columns whose
  // forward results fit in scratchFloats floats of scratch, from the first; returns the
  // columns done.
  int32_t (*filterColumnGroups)(const SoftenCoefficients &q, const float *source,
                                std::ptrdiff_t sourceStep, float *destination,
                                std::ptrdiff_t destinationStep, int32_t width, int32_t height,
                                float *scratch, std::size_t scratchFloats);
};

// Null for simd::Set::Plain and for a set not built here.
const SoftenTwin *softenTwin(simd::Set set);

} // namespace HXFilter
