// Every twin of the red-blue swap against the plain loop: odd pixel counts, starts off every
// alignment, in place and between buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "adapters/frei0r/RedBlueSwap.h"

namespace {

using frei0r_adapter::RedBlueSwap;

TEST(RedBlueSwap, EveryTwinGivesThePlainBytes) {
  const RedBlueSwap plain = frei0r_adapter::redBlueSwapFor(simd::Set::Plain);
  ASSERT_NE(plain, nullptr);
  // A fixed seed, so a failure comes back with the same bytes.
  std::mt19937 random(8888);
  for (simd::Set set : simd::kVectorSets) {
    const RedBlueSwap twin = frei0r_adapter::redBlueSwapFor(set);
    // A set may have no twin, or one this processor cannot execute; calling either would crash the
    // test.
    if (twin == nullptr || !simd::processorHas(set))
      continue;
    // Counts on both sides of 16, 64 and 128 leave remainders after whole blocks; 0 must write
    // nothing.
    for (std::size_t count : {0u, 1u, 3u, 15u, 17u, 63u, 65u, 127u, 129u, 1001u}) {
      for (std::size_t offset : {0u, 1u, 3u}) {
        std::vector<uint8_t> source(offset + 4 * count);
        for (uint8_t &b : source)
          b = static_cast<uint8_t>(random());
        // Both outputs start as 0x5A, so a write into the bytes before offset shows up as a
        // difference.
        std::vector<uint8_t> expected(offset + 4 * count, 0x5A), apart = expected;
        plain(source.data() + offset, expected.data() + offset, count);
        twin(source.data() + offset, apart.data() + offset, count);
        EXPECT_EQ(apart, expected) << simd::nameOf(set) << ", " << count << " at " << offset;
        std::vector<uint8_t> inPlace = source;
        twin(inPlace.data() + offset, inPlace.data() + offset, count);
        // In place, the bytes before offset are the source's, not the 0x5A fill.
        for (std::size_t i = 0; i < offset; ++i)
          expected[i] = source[i];
        EXPECT_EQ(inPlace, expected) << simd::nameOf(set) << ", in place, " << count;
      }
    }
  }
  // The loop only compares twins with the plain version; this pins the plain version itself, with
  // the fourth byte unmoved.
  const uint8_t pixel[4] = {1, 2, 3, 4};
  uint8_t swapped[4] = {};
  plain(pixel, swapped, 1);
  EXPECT_EQ(std::vector<uint8_t>(swapped, swapped + 4), (std::vector<uint8_t>{3, 2, 1, 4}));
}

} // namespace
