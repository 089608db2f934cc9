// Rows of pixels as typed vectors, converted through the library's C interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/ImageConversion.h"

namespace imaging_test {

// Converts one row of width pixels; the destination starts filled with a sentinel byte.
template <typename Out, typename In>
std::vector<Out> convert(const std::vector<In> &source, int32_t from, int32_t to) {
  const int32_t width = static_cast<int32_t>(source.size() / 4);
  std::vector<Out> destination(source.size());
  std::memset(destination.data(), 0xA5, destination.size() * sizeof(Out));
  EXPECT_EQ(IR_Convert(source.data(), 0, from, destination.data(), 0, to, width, 1, 4),
            kIRResultSuccess)
      << "from " << from << " to " << to;
  return destination;
}

inline uint32_t bitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

} // namespace imaging_test
