// The row conversions of each format: into the two float working layouts and out of the
// colour one, each as a plain kernel and as a fast (SIMD) twin that gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/InstructionSet.h"

namespace hximaging {

// Converts width pixels of one row; source and destination do not overlap.
using RowConversion = void (*)(const void *__restrict source, void *__restrict destination,
                               std::size_t width);

struct RowSet {
  int32_t number;               // the format's number
  RowConversion toBGRAFloat;    // into 260
  RowConversion toVUYA601Float; // into 2309
  RowConversion fromBGRAFloat;  // out of 260
};

enum class Path { Plain, Fast };

inline constexpr int kRowSetCount = 8;

// The eight formats' conversions of one kernel set.
struct RowSetTable {
  RowSet sets[kRowSetCount];
};

// The plain kernels (RowsPlain.cpp); the vector twins are built once per instruction set
// (RowsTwin.cpp) and looked up by RowSelection.cpp.
extern const RowSetTable kPlainRowSets;

// Null when the number is none of the eight, or when no twin is built for the set.
const RowSet *findRowSet(int32_t number, simd::Set set);
// The plain kernels, or the twins of the set the library's switch has chosen.
const RowSet *findRowSet(int32_t number, Path path);

// The fast path unless the library's switch (IR_TestForcePlainPath) forces the plain one.
Path chosenPath();

} // namespace hximaging
