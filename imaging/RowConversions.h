// The row conversions of each format: into the two float working layouts and out of the
// colour one.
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

// One table per family, in RowsBGRA.cpp and RowsVUYA.cpp.
extern const RowSet kBGRARowSets[3];
extern const RowSet kVUYARowSets[5];

// Null when the number is none of the eight.
const RowSet *findRowSet(int32_t number);

} // namespace hximaging
