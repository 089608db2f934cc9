// Each fast row kernel against its plain twin on random rows of odd widths: the same bits
// (any NaN matching any NaN, as the payload a NaN input carries through is the hardware's
// choice), and the switch that forces the plain kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"

namespace {

using hximaging::findRowSet;
using hximaging::Path;
using hximaging::RowConversion;
using hximaging::RowSet;

struct Kernel {
  int32_t from, to;
  RowConversion RowSet::*which;
};

constexpr int32_t kNumbers[] = {260, 2309, 2306, 258, 2307, 257, 2305, 2310};

int bytesPerPixel(int32_t number) {
  switch (number) {
  case 260:
  case 2309:
  case 2310:
    return 16;
  case 258:
  case 2307:
    return 8;
  default:
    return 4;
  }
}

bool isFloat(int32_t number) {
  return bytesPerPixel(number) == 16;
}

std::vector<Kernel> everyKernel() {
  std::vector<Kernel> kernels;
  for (int32_t n : kNumbers) {
    kernels.push_back({n, 260, &RowSet::toBGRAFloat});
    kernels.push_back({n, 2309, &RowSet::toVUYA601Float});
    kernels.push_back({260, n, &RowSet::fromBGRAFloat});
  }
  return kernels;
}

// Random codes for integer rows; for float rows mostly values around the nominal range, with
// NaNs, infinities, zeros of both signs, denormals and huge values mixed in.
std::vector<unsigned char> randomRow(int32_t number, std::size_t width, std::mt19937 &random) {
  std::vector<unsigned char> row(width * bytesPerPixel(number));
  if (!isFloat(number)) {
    for (unsigned char &b : row)
      b = static_cast<unsigned char>(random());
    return row;
  }
  std::uniform_real_distribution<float> nominal(-0.6f, 1.6f);
  const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-40f, -1e38f, 3e38f, 0.5f};
  for (std::size_t i = 0; i < row.size() / 4; ++i) {
    const uint32_t pick = random() % 16;
    const float v = pick < std::size(specials) ? specials[pick] : nominal(random);
    std::memcpy(row.data() + 4 * i, &v, 4);
  }
  return row;
}

bool sameResult(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                bool floats, std::size_t &firstDifference) {
  const std::size_t step = floats ? 4 : 1;
  for (std::size_t i = 0; i < a.size(); i += step) {
    if (std::memcmp(&a[i], &b[i], step) == 0)
      continue;
    if (floats) {
      float x, y;
      std::memcpy(&x, &a[i], 4);
      std::memcpy(&y, &b[i], 4);
      if (std::isnan(x) && std::isnan(y))
        continue;
    }
    firstDifference = i;
    return false;
  }
  return true;
}

// Every twin of every kernel set this processor has, on rows that start off the vectors'
// alignment (one channel along) and end in a ragged tail.
TEST(RowKernelTwins, FastAndPlainGiveTheSameBitsOnOddWidths) {
  std::mt19937 random(2309);
  for (simd::Set set : simd::kVectorSets) {
    if (!simd::processorHas(set))
      continue;
    for (const Kernel &k : everyKernel()) {
      const int32_t table = k.to == 260 || k.to == 2309 ? k.from : k.to;
      const RowConversion plain = findRowSet(table, simd::Set::Plain)->*k.which;
      const RowConversion fast = findRowSet(table, set)->*k.which;
      // One channel along: the least misalignment each side's channel type allows.
      const std::size_t in = bytesPerPixel(k.from) / 4, out = bytesPerPixel(k.to) / 4;
      for (std::size_t width : {1u, 3u, 5u, 7u, 9u, 13u, 31u, 33u, 255u, 1001u, 1921u}) {
        std::vector<unsigned char> source = randomRow(k.from, width, random);
        source.insert(source.begin(), in, 0);
        std::vector<unsigned char> a(width * bytesPerPixel(k.to), 0x11);
        std::vector<unsigned char> b(out + width * bytesPerPixel(k.to), 0x22);
        plain(source.data() + in, a.data(), width);
        fast(source.data() + in, b.data() + out, width);
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(out));
        std::size_t at = 0;
        ASSERT_TRUE(sameResult(a, b, isFloat(k.to), at))
            << "set " << static_cast<int>(set) << ", " << k.from << " to " << k.to << ", width "
            << width << ": first difference at byte " << at;
      }
    }
  }
}

TEST(RowKernelTwins, EveryFormatHasBothPaths) {
  for (int32_t n : kNumbers) {
    EXPECT_NE(findRowSet(n, Path::Plain), nullptr) << n;
    EXPECT_NE(findRowSet(n, Path::Fast), nullptr) << n;
  }
  EXPECT_EQ(findRowSet(259, Path::Fast), nullptr);
}

TEST(RowKernelTwins, ThePlainSwitchChoosesThePath) {
  const int32_t before = IR_TestPlainPathForced();
  IR_TestForcePlainPath(1);
  EXPECT_EQ(hximaging::chosenPath(), Path::Plain);
  IR_TestForcePlainPath(0);
  EXPECT_EQ(hximaging::chosenPath(), Path::Fast);
  IR_TestForcePlainPath(before);
}

// The library's C switch: each cap gives its own set where the processor has it, the widest
// one uncapped, the plain kernels under a cap of 0 or while forced.
TEST(RowKernelTwins, TheCapNarrowsTheKernelSet) {
  const int32_t before = IR_TestPlainPathForced();
  IR_TestForcePlainPath(0);
  simd::Set widest = simd::Set::Plain;
  for (simd::Set set : simd::kVectorSets) {
    if (!simd::processorHas(set))
      continue;
    widest = set;
    IR_TestCapInstructionSet(static_cast<int32_t>(set));
    EXPECT_EQ(simd::moduleSwitch().chosen(), set) << simd::nameOf(set);
  }
  IR_TestCapInstructionSet(static_cast<int32_t>(simd::kWidest));
  EXPECT_EQ(simd::moduleSwitch().chosen(), widest);
  IR_TestCapInstructionSet(0);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::Set::Plain);
  IR_TestCapInstructionSet(static_cast<int32_t>(simd::kWidest));
  IR_TestForcePlainPath(1);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::Set::Plain);
  IR_TestForcePlainPath(before);
  EXPECT_EQ(IR_TestInstructionSetCap(), static_cast<int32_t>(simd::kWidest));
}

} // namespace
