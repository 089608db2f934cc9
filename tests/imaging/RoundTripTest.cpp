// Every code of the 8-bit formats, and all or a dense sample of the 16-bit ones, through the
// float working layout and back; decoding divides exactly; the working-layout conversions use
// the effect's own formulas to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/ImageConversion.h"
#include "tests/imaging/RowHelpers.h"

namespace {

using imaging_test::bitsOf;
using imaging_test::convert;

// Sends codes and random floats through the working layouts and compares what comes back, by bit
// pattern where the result is fully determined and within 1e-6 where float matrices are applied
// both ways. The integer tests build a row of codes, decode it with convert, check the floats
// against a plain division or the codes after re-encoding, and so tie decoder and encoder
// together. The working-layout tests start from floats instead and compare against formulas
// written out here, or one conversion path against another. Random rows use fixed seeds, so a
// failure can be repeated.
TEST(RoundTrip, EveryCodeOfBgraDecodesByDivisionAndComesBack) {
  std::vector<uint8_t> row;
  for (int c = 0; c < 256; ++c) // each channel meets every code, in a different pixel
    row.insert(row.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c * 7), uint8_t(c * 13)});
  const std::vector<float> working = convert<float>(row, kIRFormatBGRA_8, kIRFormatBGRA_Float);
  for (std::size_t i = 0; i < row.size(); ++i)
    ASSERT_EQ(bitsOf(working[i]), bitsOf(float(row[i]) / 255.0f)) << "code " << int(row[i]);
  EXPECT_EQ(convert<uint8_t>(working, kIRFormatBGRA_Float, kIRFormatBGRA_8), row);
}

TEST(RoundTrip, EveryCodeOfBgra16DecodesByDivisionAndComesBack) {
  std::vector<uint16_t> row;
  // The multipliers 7 and 13 are odd, so after wrapping to 16 bits each channel still takes every
  // code exactly once.
  for (int c = 0; c < 65536; ++c)
    row.insert(row.end(), {uint16_t(c), uint16_t(65535 - c), uint16_t(c * 7), uint16_t(c * 13)});
  const std::vector<float> working = convert<float>(row, kIRFormatBGRA_16, kIRFormatBGRA_Float);
  for (std::size_t i = 0; i < row.size(); ++i)
    ASSERT_EQ(bitsOf(working[i]), bitsOf(float(row[i]) / 65535.0f)) << "code " << row[i];
  EXPECT_EQ(convert<uint16_t>(working, kIRFormatBGRA_Float, kIRFormatBGRA_16), row);
}

// All 2^24 V, U, Y triples of an 8-bit YUV format, with every alpha code among them.
std::vector<uint8_t> everyYuvTriple() {
  std::vector<uint8_t> row;
  // Four bytes for each of 2^24 pixels is 64 MiB; reserving it avoids repeated regrowth. The
  // decoded floats take four times as much.
  row.reserve(4u << 24);
  // For fixed v and u the alpha v + u + y, wrapped to 8 bits, runs through all 256 codes as y
  // does.
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      for (int y = 0; y < 256; ++y)
        row.insert(row.end(), {uint8_t(v), uint8_t(u), uint8_t(y), uint8_t(v + u + y)});
  return row;
}

class EightBitYuvRoundTrip : public ::testing::TestWithParam<int32_t> {};

// Many triples are not real colours and decode to channels below 0 or above 1. They come back only
// because the float layout keeps such values unclamped.
TEST_P(EightBitYuvRoundTrip, EveryCodeComesBackThroughBGra) {
  const int32_t format = GetParam();
  const std::vector<uint8_t> row = everyYuvTriple();
  const std::vector<float> working = convert<float>(row, format, kIRFormatBGRA_Float);
  const std::vector<uint8_t> back = convert<uint8_t>(working, kIRFormatBGRA_Float, format);
  std::size_t mismatches = 0;
  // All mismatches are counted but only the first five are reported, since the row has 67 million
  // values. The counter moves only when the codes differ, because the comparison is evaluated
  // first.
  for (std::size_t i = 0; i < row.size(); ++i)
    if (back[i] != row[i] && ++mismatches <= 5)
      ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": " << int(row[i])
                    << " came back as " << int(back[i]);
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, EightBitYuvRoundTrip,
                         ::testing::Values(kIRFormatVUYA601_8, kIRFormatVUYA709_8));

TEST(RoundTrip, SixteenBitYuvCodesComeBackThroughBGra) {
  // A grid through the whole cube (every 255th code, both ends included) and random triples.
  std::vector<uint16_t> row;
  // 51 · 1285 = 65535, so each channel takes 52 values including both ends, which makes 140,608
  // grid pixels.
  for (int v = 0; v <= 65535; v += 1285)
    for (int u = 0; u <= 65535; u += 1285)
      for (int y = 0; y <= 65535; y += 1285)
        row.insert(row.end(), {uint16_t(v), uint16_t(u), uint16_t(y), uint16_t(v ^ u ^ y)});
  std::mt19937 random(16);
  std::uniform_int_distribution<int> code(0, 65535);
  for (int i = 0; i < 200000; ++i)
    row.insert(row.end(), {uint16_t(code(random)), uint16_t(code(random)), uint16_t(code(random)),
                           uint16_t(code(random))});
  const std::vector<float> working = convert<float>(row, kIRFormatVUYA601_16, kIRFormatBGRA_Float);
  EXPECT_EQ(convert<uint16_t>(working, kIRFormatBGRA_Float, kIRFormatVUYA601_16), row);
}

TEST(RoundTrip, YuvCodesDecodeToTheNominalRangeByDivision) {
  std::vector<uint8_t> row8;
  // U runs the opposite way to V, so swapped chroma channels would be noticed. Its offset from
  // neutral is 255 − c − 128 = 127 − c, as expected below.
  for (int c = 0; c < 256; ++c)
    row8.insert(row8.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c), uint8_t(c)});
  const std::vector<float> ycc8 = convert<float>(row8, kIRFormatVUYA601_8, kIRFormatVUYA601_Float);
  for (int c = 0; c < 256; ++c) {
    ASSERT_EQ(bitsOf(ycc8[4 * c]), bitsOf(float(c - 128) / 224.0f)) << c;
    ASSERT_EQ(bitsOf(ycc8[4 * c + 1]), bitsOf(float(127 - c) / 224.0f)) << c;
    // Codes outside the nominal range are kept and not clamped: 16 gives 0 and 235 gives 1, but 0
    // gives −16/219.
    ASSERT_EQ(bitsOf(ycc8[4 * c + 2]), bitsOf(float(c - 16) / 219.0f)) << c;
    ASSERT_EQ(bitsOf(ycc8[4 * c + 3]), bitsOf(float(c) / 255.0f)) << c;
  }
  std::vector<uint16_t> row16;
  for (int c = 0; c < 65536; ++c)
    row16.insert(row16.end(), {uint16_t(c), uint16_t(c), uint16_t(c), uint16_t(c)});
  const std::vector<float> ycc16 =
      convert<float>(row16, kIRFormatVUYA601_16, kIRFormatVUYA601_Float);
  for (int c = 0; c < 65536; ++c) {
    // The 16-bit offsets and scales are the 8-bit ones times 256: 32768 = 128 · 256, 57344 = 224 ·
    // 256, 4096 = 16 · 256 and 56064 = 219 · 256.
    ASSERT_EQ(bitsOf(ycc16[4 * c]), bitsOf(float(c - 32768) / 57344.0f)) << c;
    ASSERT_EQ(bitsOf(ycc16[4 * c + 2]), bitsOf(float(c - 4096) / 56064.0f)) << c;
    ASSERT_EQ(bitsOf(ycc16[4 * c + 3]), bitsOf(float(c) / 65535.0f)) << c;
  }
}

// Fills all four channels, alpha included, from the same range; callers choose limits beyond 0 and
// 1 to cover out-of-range colours.
std::vector<float> randomBGRA(std::size_t pixels, float low, float high, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(low, high);
  std::vector<float> row(4 * pixels);
  for (float &v : row)
    v = value(random);
  return row;
}

TEST(WorkingLayouts, BGraToVUyaIsTheEffectsOwnFormulaToTheBit) {
  // 4099 is 4096 + 3, so a kernel that works on several pixels at a time is left with a remainder
  // to handle.
  const std::vector<float> bgra = randomBGRA(4099, -0.5f, 1.5f, 601);
  const std::vector<float> ycc = convert<float>(bgra, kIRFormatBGRA_Float, kIRFormatVUYA601_Float);
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    const float B = bgra[i], G = bgra[i + 1], R = bgra[i + 2];
    // The grouping is part of the contract. Float addition is not associative, so another order,
    // or a multiply and add fused into one rounding, can change the last bit and fail the
    // comparison.
    const float Y = (0.299f * R + 0.587f * G) + 0.114f * B;
    const float Cb = (-0.168736f * R - 0.331264f * G) + 0.5f * B;
    const float Cr = (0.5f * R - 0.418688f * G) - 0.081312f * B;
    ASSERT_EQ(bitsOf(ycc[i]), bitsOf(Cr)) << "pixel " << i / 4;
    ASSERT_EQ(bitsOf(ycc[i + 1]), bitsOf(Cb)) << "pixel " << i / 4;
    ASSERT_EQ(bitsOf(ycc[i + 2]), bitsOf(Y)) << "pixel " << i / 4;
    ASSERT_EQ(bitsOf(ycc[i + 3]), bitsOf(bgra[i + 3])) << "pixel " << i / 4;
  }
}

// Into VUya from a format that is not BT.601 YUV gives the same bits as going into BGra first
// and then into VUya: the mask built from converted rows matches the effect's own luma/chroma.
class ThroughBGra : public ::testing::TestWithParam<int32_t> {};

// Encodes random colours into the format, then reaches VUya both directly and by way of BGra. Only
// the two results are compared with each other, so the loss from encoding to integer codes does
// not matter.
TEST_P(ThroughBGra, IntoVUyaEqualsIntoBGraThenVUya) {
  const int32_t format = GetParam();
  const std::vector<float> bgra = randomBGRA(1023, -0.2f, 1.2f, 709);
  // Four bytes per value fit the widest format; narrower ones use only the start of the buffer.
  std::vector<unsigned char> row(bgra.size() * 4);
  const int32_t width = int32_t(bgra.size() / 4);
  ASSERT_EQ(IR_Convert(bgra.data(), 0, kIRFormatBGRA_Float, row.data(), 0, format, width, 1, 4),
            kIRResultSuccess);
  std::vector<float> direct(bgra.size()), working(bgra.size()), twoStep(bgra.size());
  ASSERT_EQ(
      IR_Convert(row.data(), 0, format, direct.data(), 0, kIRFormatVUYA601_Float, width, 1, 4),
      kIRResultSuccess);
  ASSERT_EQ(IR_Convert(row.data(), 0, format, working.data(), 0, kIRFormatBGRA_Float, width, 1, 4),
            kIRResultSuccess);
  ASSERT_EQ(IR_Convert(working.data(), 0, kIRFormatBGRA_Float, twoStep.data(), 0,
                       kIRFormatVUYA601_Float, width, 1, 4),
            kIRResultSuccess);
  for (std::size_t i = 0; i < direct.size(); ++i)
    ASSERT_EQ(bitsOf(direct[i]), bitsOf(twoStep[i])) << "value " << i;
}

// The other BT.601 formats are left out because they reach VUya by division alone, without the
// matrix steps whose rounding the detour through BGra would add.
INSTANTIATE_TEST_SUITE_P(Formats, ThroughBGra,
                         ::testing::Values(kIRFormatBGRA_8, kIRFormatBGRA_16, kIRFormatVUYA709_8,
                                           kIRFormatVUYA709_Float));

TEST(WorkingLayouts, FloatYuvFormatsComeBackWithinOneMillionth) {
  for (int32_t format : {kIRFormatVUYA601_Float, kIRFormatVUYA709_Float}) {
    const std::vector<float> bgra = randomBGRA(2048, 0.0f, 1.0f, unsigned(format));
    const std::vector<float> ycc = convert<float>(bgra, kIRFormatBGRA_Float, format);
    const std::vector<float> back = convert<float>(ycc, format, kIRFormatBGRA_Float);
    // Encoding a second time checks the other direction too: values that began as luma and chroma
    // must survive the trip through BGra.
    const std::vector<float> again = convert<float>(back, kIRFormatBGRA_Float, format);
    for (std::size_t i = 0; i < bgra.size(); ++i) {
      ASSERT_NEAR(back[i], bgra[i], 1e-6) << "format " << format << " value " << i;
      ASSERT_NEAR(again[i], ycc[i], 1e-6) << "format " << format << " value " << i;
    }
  }
}

TEST(WorkingLayouts, SameFormatPairsCopyEveryBit) {
  std::mt19937 random(7);
  // The values are held as integers so that the comparison is of bits; as floats, a NaN would not
  // equal its own copy.
  std::vector<uint32_t> bits(4 * 333);
  for (uint32_t &b : bits)
    b = random(); // NaNs with payloads, infinities and denormals among them
  for (int32_t format : {kIRFormatBGRA_Float, kIRFormatVUYA601_Float}) {
    std::vector<uint32_t> copy(bits.size());
    ASSERT_EQ(IR_Convert(bits.data(), 0, format, copy.data(), 0, format, 333, 1, 4),
              kIRResultSuccess);
    EXPECT_EQ(copy, bits);
  }
}

} // namespace
