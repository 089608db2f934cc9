// The row conversions of each format: into the two float working layouts and out of the
// colour one, each as a plain kernel and as a fast (SIMD) twin that gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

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

// One table per family and path, in RowsBGRA.cpp and RowsVUYA.cpp. Where there is no SIMD
// twin for the machine, the fast tables hold the plain kernels.
extern const RowSet kBGRARowSets[2][3];
extern const RowSet kVUYARowSets[2][5];

// Null when the number is none of the eight.
const RowSet *findRowSet(int32_t number, Path path);

// The fast path unless IR_TestForcePlainPath has forced the plain one (PlainPath.cpp).
bool plainPathForced();
Path chosenPath();

} // namespace hximaging
