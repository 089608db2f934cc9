// The mask soften against a plain recurrence written out with zero-padded arrays, its known
// responses, and its use of scratch memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "imaging/ImageConversion.h"
#include "qualifier/SoftenCoefficients.h"
#include "qualifier/SoftenMask.h"
#include "simd/InstructionSet.h"
#include "tests/support/SimdSwitch.h"

namespace HXFilter {
namespace {

// x, y+ and y- are 0 outside 0..L-1; every expression is evaluated left to right.
std::vector<float> referenceLine(const SoftenCoefficients &q, const std::vector<float> &line) {
  // Signed, because the backward loop ends when n falls below 0 and the recurrences index from -2.
  const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(line.size());
  // Two zeros on each side hold the samples that the recurrences reach for beyond the line, from n
  // - 2 to n + 2. The lambda at() shifts every index by 2, so n = -2 is element 0.
  std::vector<float> x(line.size() + 4, 0.0f), forward(line.size() + 4, 0.0f),
      backward(line.size() + 4, 0.0f);
  std::copy(line.begin(), line.end(), x.begin() + 2);
  auto at = [](std::vector<float> &v, std::ptrdiff_t n) -> float & { return v[n + 2]; };
  // The forward pass takes in the current sample and the one before it, the backward pass only the
  // two after it. The current sample is thus counted once. For an impulse at sigma 1 the centre is
  // a0 = 0.3965, the next sample a1 - b1 * a0 = 0.2443, and the one before it a2 = 0.2443, which
  // makes the response symmetric.
  for (std::ptrdiff_t n = 0; n < length; ++n)
    at(forward, n) = q.a1 * at(x, n - 1) + q.a0 * at(x, n) - q.b1 * at(forward, n - 1) -
                     q.b2 * at(forward, n - 2);
  // Runs from the end down, since each result needs the two that follow it.
  for (std::ptrdiff_t n = length - 1; n >= 0; --n)
    at(backward, n) = q.a3 * at(x, n + 2) + q.a2 * at(x, n + 1) - q.b1 * at(backward, n + 1) -
                      q.b2 * at(backward, n + 2);
  std::vector<float> out(line.size());
  for (std::ptrdiff_t n = 0; n < length; ++n)
    out[n] = at(forward, n) + at(backward, n);
  return out;
}

std::vector<float> filteredLine(const std::vector<float> &line, double sigma) {
  std::vector<float> out(line.size());
  const int32_t length = static_cast<int32_t>(line.size());
  // Treats the line as a plane one row high. Row distances are in bytes, hence length * 4.
  SoftenMask(line.data(), length * 4, out.data(), length * 4, length, 1, sigma, SoftenAlongRows);
  return out;
}

// A plane with its own row distance; the padding beyond each row holds a marker that no pass
// may touch.
struct Plane {
  // rowFloats has to stay declared ahead of data: members are initialized in the order of
  // declaration, and the size of data is computed from rowFloats.
  int32_t width, height, rowFloats;
  std::vector<float> data;
  Plane(int32_t w, int32_t h, int32_t padding)
      : width(w), height(h), rowFloats(w + padding),
        data(static_cast<std::size_t>(rowFloats) * h, -7.0f) {}
  float &at(int32_t x, int32_t y) { return data[static_cast<std::size_t>(y) * rowFloats + x]; }
  float at(int32_t x, int32_t y) const { return data[static_cast<std::size_t>(y) * rowFloats + x]; }
  int32_t rowBytes() const { return rowFloats * 4; }
};

Plane randomPlane(int32_t w, int32_t h, int32_t padding, uint32_t seed) {
  // The padding keeps its marker of -7, a value that the samples, all within 0 to 1, cannot take.
  Plane p(w, h, padding);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // About a quarter of the samples are exactly 0 or 1, which puts hard mask edges among the smooth
  // values.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p.at(x, y) = (random() % 4 == 0) ? static_cast<float>(random() % 2) : unit(random);
  return p;
}

// Rows, then columns of the result, each through the plain recurrence.
Plane referencePlane(Plane p, double sigma, uint32_t mode) {
  // The plane comes in by value, so the passes can write their results back into p without
  // touching the caller's plane.
  const SoftenCoefficients q = softenCoefficients(sigma);
  if ((mode & SoftenAlongRows) != 0)
    for (int32_t y = 0; y < p.height; ++y) {
      std::vector<float> line(p.width);
      for (int32_t x = 0; x < p.width; ++x)
        line[x] = p.at(x, y);
      line = referenceLine(q, line);
      for (int32_t x = 0; x < p.width; ++x)
        p.at(x, y) = line[x];
    }
  // Reads what the row pass has written. The order is part of the expected result: columns first
  // would round differently and break the comparison by bits.
  if ((mode & SoftenAlongColumns) != 0)
    for (int32_t x = 0; x < p.width; ++x) {
      std::vector<float> line(p.height);
      for (int32_t y = 0; y < p.height; ++y)
        line[y] = p.at(x, y);
      line = referenceLine(q, line);
      for (int32_t y = 0; y < p.height; ++y)
        p.at(x, y) = line[y];
    }
  return p;
}

// Compares the entire storage, padding included, so a pass that writes beyond a row is noticed.
// Unlike ==, memcmp tells 0.0 from -0.0 and one NaN payload from another.
bool sameBits(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Runs check under the plain path and under each instruction set this processor has, capped
// there, so that every twin of the vector passes is held to the plain line filter.
template <class Check> void underEverySet(Check check) {
  const auto under = [&](simd::Set set) {
    // The cap stays in force for the whole program until it is set again. The trace adds the set's
    // name to each failure reported inside check.
    rgbcurves_test::capInstructionSet(set);
    SCOPED_TRACE(simd::nameOf(set));
    check();
  };
  under(simd::Set::Plain);
  for (simd::Set set : simd::kVectorSets)
    if (simd::processorHas(set))
      under(set);
  // Lifts the cap again, so that the tests that follow do not run under the last set tried here.
  rgbcurves_test::capInstructionSet(simd::kWidest);
}

TEST(SoftenCoefficients, KnownValues) {
  struct Case {
    double sigma;
    float a0, a1, a2, a3, b1, b2;
  };
  // The values can be checked against each other: a0 + a1 + a2 + a3 = 0.70383 equals 1 + b1 + b2,
  // so a constant input keeps its level away from the ends of the line.
  const Case cases[] = {
      {1.0, 0.3964847f, 0.0949625f, 0.2442885f, -0.0319010f, -0.3766250f, 0.0804596f},
  };
  for (const Case &c : cases) {
    const SoftenCoefficients q = softenCoefficients(c.sigma);
    EXPECT_NEAR(q.a0, c.a0, 1e-7f);
    EXPECT_NEAR(q.a1, c.a1, 1e-7f);
    EXPECT_NEAR(q.a2, c.a2, 1e-7f);
    EXPECT_NEAR(q.a3, c.a3, 1e-7f);
    EXPECT_NEAR(q.b1, c.b1, 1e-7f);
    EXPECT_NEAR(q.b2, c.b2, 1e-7f);
  }
  // Very small sigma is close to the identity.
  EXPECT_NEAR(softenCoefficients(0.1).a0, 0.9999926f, 1e-7f);
}

TEST(SoftenMask, ConstantLineFallsOffAtItsEnds) {
  struct Case {
    double sigma;
    float endValue;
  };
  // At the first sample the forward pass has seen one value and gives a0 = 0.3965, while the
  // backward pass has settled at (a2 + a3) / (1 + b1 + b2) = 0.3018. Their sum is the 0.698 of
  // sigma 1. Sample 200 is far enough from both ends to keep its 1.
  const Case cases[] = {{1.0, 0.698f}, {3.0, 0.565f}, {10.0, 0.519f}};
  for (const Case &c : cases) {
    const std::vector<float> out = filteredLine(std::vector<float>(400, 1.0f), c.sigma);
    EXPECT_NEAR(out.front(), c.endValue, 1e-3f) << c.sigma;
    EXPECT_NEAR(out.back(), c.endValue, 1e-3f) << c.sigma;
    EXPECT_NEAR(out[200], 1.0f, 1e-4f) << c.sigma;
  }
}

TEST(SoftenMask, ImpulseResponse) {
  // With 40 zeros on each side the response has died away before the ends, so the sum over the
  // line is the filter's whole gain of 1.
  std::vector<float> impulse(81, 0.0f);
  impulse[40] = 1.0f;
  const std::vector<float> out = filteredLine(impulse, 1.0);
  EXPECT_NEAR(out[40], 0.396485f, 1e-6f);
  for (int i = 1; i <= 40; ++i)
    EXPECT_NEAR(out[40 - i], out[40 + i], 1e-6f) << i;
  EXPECT_LT(out[41], out[40]);
  EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0), 1.0, 1e-5);
}

TEST(SoftenMask, StepOvershoot) {
  std::vector<float> step(200, 0.0f);
  std::fill(step.begin() + 100, step.end(), 1.0f);
  const std::vector<float> out = filteredLine(step, 1.0);
  // The far end of the line falls off like a constant line's; leave it out.
  const auto [low, high] = std::minmax_element(out.begin(), out.begin() + 180);
  // The response dips below 0 at its sides, so a hard step is overshot by about half a percent on
  // each side. A softened mask can therefore leave the range 0 to 1, and the bounds pin the size
  // of that from both directions.
  EXPECT_LT(*low, -0.004f);
  EXPECT_GT(*low, -0.007f);
  EXPECT_GT(*high, 1.004f);
  EXPECT_LT(*high, 1.007f);
}

TEST(SoftenMask, LineOfLengthOneIsScaledByA0) {
  // With no neighbours the forward pass gives a0 * x and the backward pass 0. The comparison below
  // can thus be exact.
  const float a0 = softenCoefficients(2.0).a0;
  struct Case {
    int32_t width, height;
    uint32_t mode;
  };
  // Each of these filters only lines of one sample.
  const Case cases[] = {{1, 1, SoftenAlongRows},
                        {1, 1, SoftenAlongColumns},
                        {1, 6, SoftenAlongRows},
                        {6, 1, SoftenAlongColumns}};
  for (const Case &c : cases) {
    Plane p = randomPlane(c.width, c.height, 0, 5);
    Plane out(c.width, c.height, 0);
    SoftenMask(p.data.data(), p.rowBytes(), out.data.data(), out.rowBytes(), c.width, c.height, 2.0,
               c.mode);
    for (std::size_t i = 0; i < p.data.size(); ++i)
      EXPECT_EQ(out.data[i], a0 * p.data[i]) << c.width << "x" << c.height << " at " << i;
  }
}

TEST(SoftenMask, MatchesThePlainRecurrenceBitForBit) {
  struct Size {
    int32_t width, height, sourcePadding, destinationPadding;
  };
  // The sizes include lines shorter than the two samples the recurrence looks back, and widths
  // such as 37 and 130 that are no multiple of four or eight, so leftover columns and rows are
  // covered too.
  const Size sizes[] = {{1, 1, 0, 0},   {2, 9, 3, 0},  {9, 2, 0, 1},  {37, 23, 0, 0},
                        {64, 17, 5, 3}, {3, 70, 0, 0}, {130, 5, 2, 2}};
  const double sigmas[] = {0.05, 0.5, 1.0, 3.7, 20.0, 300.0};
  const uint32_t modes[] = {SoftenAlongRows, SoftenAlongColumns,
                            SoftenAlongRows | SoftenAlongColumns};
  // Odd paddings start every row but the first off the vectors' alignment.
  underEverySet([&] {
    // Starts again at 1 for each instruction set, so all of them filter the same planes.
    uint32_t seed = 1;
    for (const Size &size : sizes)
      for (double sigma : sigmas)
        for (uint32_t mode : modes) {
          // Source and destination may have different paddings, so their row distances have to be
          // applied separately.
          const Plane source = randomPlane(size.width, size.height, size.sourcePadding, ++seed);
          Plane destination(size.width, size.height, size.destinationPadding);
          SoftenMask(source.data.data(), source.rowBytes(), destination.data.data(),
                     destination.rowBytes(), size.width, size.height, sigma, mode);
          // The reference works in the destination's layout, padding markers included.
          Plane expected(size.width, size.height, size.destinationPadding);
          for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x)
              expected.at(x, y) = source.at(x, y);
          expected = referencePlane(expected, sigma, mode);
          EXPECT_TRUE(sameBits(destination.data, expected.data))
              << size.width << "x" << size.height << " sigma " << sigma << " mode " << mode;
        }
  });
}

TEST(SoftenMask, InPlaceEqualsOutOfPlace) {
  // In place, the columns go eight or four at a time while their forward results fit in the
  // scratch block of 3 * max(width, height) + 16 floats, else one by one.
  struct Size {
    int32_t width, height, padding;
  };
  // By the limit named above, 100 x 20 has 316 floats and eight columns need 160, so they fit. For
  // 45 x 31 the block is 151 floats: eight columns need 248, four need 124. For 10 x 100 even four
  // columns need 400 of 316, which leaves one by one.
  const Size sizes[] = {{100, 20, 0}, {45, 31, 4}, {10, 100, 0}, {7, 3, 1}, {1, 5, 0}};
  const uint32_t modes[] = {SoftenAlongRows, SoftenAlongColumns,
                            SoftenAlongRows | SoftenAlongColumns};
  underEverySet([&] {
    for (const Size &size : sizes)
      for (uint32_t mode : modes) {
        const Plane source = randomPlane(size.width, size.height, size.padding, mode);
        Plane outOfPlace(size.width, size.height, size.padding);
        SoftenMask(source.data.data(), source.rowBytes(), outOfPlace.data.data(),
                   outOfPlace.rowBytes(), size.width, size.height, 2.5, mode);
        // Copied before the call, because the filter overwrites its own input here and source is
        // still needed for the reference.
        Plane inPlace = source;
        SoftenMask(inPlace.data.data(), inPlace.rowBytes(), inPlace.data.data(), inPlace.rowBytes(),
                   size.width, size.height, 2.5, mode);
        EXPECT_TRUE(sameBits(inPlace.data, outOfPlace.data))
            << size.width << "x" << size.height << " mode " << mode;
        // Holds the result to the reference as well, since two equal results could both be wrong.
        EXPECT_TRUE(sameBits(outOfPlace.data, referencePlane(source, 2.5, mode).data))
            << size.width << "x" << size.height << " mode " << mode;
      }
  });
}

// Planes stored bottom-up: the first row at the highest address, a negative row distance.
TEST(SoftenMask, NegativeRowDistances) {
  const uint32_t modes[] = {SoftenAlongRows, SoftenAlongColumns,
                            SoftenAlongRows | SoftenAlongColumns};
  for (uint32_t mode : modes) {
    const Plane source = randomPlane(21, 13, 2, 40 + mode);
    Plane flippedSource(21, 13, 2);
    // Row y goes to row 12 - y, so the first row of the picture ends up last in memory.
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 21; ++x)
        flippedSource.at(x, 12 - y) = source.at(x, y);
    Plane flippedDestination(21, 13, 1);
    // Both pointers name row 12, the picture's first row, and the negative distances of -92 and
    // -88 bytes step down through memory from there.
    SoftenMask(&flippedSource.at(0, 12), -flippedSource.rowBytes(), &flippedDestination.at(0, 12),
               -flippedDestination.rowBytes(), 21, 13, 1.5, mode);
    const Plane expected = referencePlane(source, 1.5, mode);
    bool same = true;
    // Compared sample by sample, because the flipped plane differs from the expected one in row
    // order and in padding.
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 21; ++x)
        same = same && std::bit_cast<uint32_t>(flippedDestination.at(x, 12 - y)) ==
                           std::bit_cast<uint32_t>(expected.at(x, y));
    EXPECT_TRUE(same) << mode;
  }
}

TEST(SoftenMask, NoPositiveSigmaCopiesExactly) {
  struct Case {
    double sigma;
    uint32_t mode;
    int32_t sourcePadding, destinationPadding;
  };
  // A NaN sigma belongs here because it is not greater than 0. The case with mode 0 asks for
  // neither direction.
  const Case cases[] = {{0.0, SoftenAlongRows, 0, 0},
                        {0.0, SoftenAlongColumns, 0, 0},
                        {-1.0, SoftenAlongRows | SoftenAlongColumns, 0, 0},
                        {0.0, SoftenAlongRows, 3, 0},
                        {-0.5, SoftenAlongColumns, 0, 2},
                        {0.0, 0, 1, 1},
                        {std::nan(""), SoftenAlongRows, 0, 0}};
  for (const Case &c : cases) {
    Plane source = randomPlane(13, 7, c.sourcePadding, 3);
    source.at(2, 3) = std::bit_cast<float>(0x7fc01234u); // a NaN payload survives the copy
    // Arithmetic could turn -0.0 into 0.0, as adding 0.0 does; a plain copy keeps the sign bit,
    // and sameBits looks at it.
    source.at(4, 5) = -0.0f;
    Plane destination(13, 7, c.destinationPadding);
    SoftenMask(source.data.data(), source.rowBytes(), destination.data.data(),
               destination.rowBytes(), 13, 7, c.sigma, c.mode);
    // Built with the destination's padding, so its markers must have survived the copy as well.
    Plane expected(13, 7, c.destinationPadding);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x)
        expected.at(x, y) = source.at(x, y);
    EXPECT_TRUE(sameBits(destination.data, expected.data)) << c.sigma << " mode " << c.mode;
  }
}

// 21,840 samples is the longest line whose three line buffers fit in the stack scratch buffer.
TEST(SoftenMask, LongLinesUseTransientMemoryAndReleaseIt) {
  struct Case {
    int32_t width;
    bool failAllocation;
    bool filtered;
  };
  // With 3 * width + 16 floats, the width 21,840 takes exactly 65,536 floats or 262,144 bytes. One
  // more sample takes 65,539 floats and no longer fits.
  const Case cases[] = {{21840, true, true},   // on the stack: the failure is never reached
                        {21841, false, true},  // a transient block
                        {21841, true, false}}; // no block: the plane is copied unfiltered
  for (const Case &c : cases) {
    const uint32_t modes[] = {SoftenAlongRows, SoftenAlongColumns,
                              SoftenAlongRows | SoftenAlongColumns};
    // The column mode filters lines of only two samples here, yet it is expected to meet the same
    // limit, since the block is sized by the larger of width and height.
    for (uint32_t mode : modes) {
      const Plane source = randomPlane(c.width, 2, 0, 9);
      Plane destination(c.width, 2, 0);
      // Taken before the call and compared afterwards, so the check asks for no change in the
      // count and does not depend on blocks held elsewhere.
      const int32_t held = IR_TestTransientBlocksHeld();
      IR_TestFailTransientAllocation(c.failAllocation ? 1 : 0);
      SoftenMask(source.data.data(), source.rowBytes(), destination.data.data(),
                 destination.rowBytes(), c.width, 2, 1.5, mode);
      // Switched off before the checks, so that the failure cannot reach the next mode or a later
      // test.
      IR_TestFailTransientAllocation(0);
      EXPECT_EQ(IR_TestTransientBlocksHeld(), held);
      // With no padding in either plane, the source's storage can serve directly as the expected
      // result of the unfiltered copy.
      const std::vector<float> expected =
          c.filtered ? referencePlane(source, 1.5, mode).data : source.data;
      EXPECT_TRUE(sameBits(destination.data, expected)) << c.width << " mode " << mode;
    }
  }
}

} // namespace
} // namespace HXFilter
