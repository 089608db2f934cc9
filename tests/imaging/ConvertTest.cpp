// IR_Convert's contract: which pairs it converts, how it rounds and clamps floats into codes,
// how it walks rows, and what it refuses without writing anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/ImageConversion.h"
#include "tests/imaging/RowHelpers.h"

namespace {

using imaging_test::convert;

// Feeds IR_Convert small hand-built buffers and checks both the result code and the contents of
// the destination. Whole single-row conversions go through the convert helper; tests that need a
// null pointer, an offset, a row distance or a bad size call IR_Convert directly, giving pointer,
// row distance and format for the source, then for the destination, then width, height and channel
// count. Destinations that must keep their contents are first filled with a value no correct
// conversion there would produce. Two tables drive the special values and the refused calls, so a
// new case is usually just a new row.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr int32_t kAllFormats[] = {kIRFormatBGRA_Float, kIRFormatVUYA601_Float, kIRFormatVUYA709_8,
                                   kIRFormatBGRA_16,    kIRFormatVUYA601_16,    kIRFormatBGRA_8,
                                   kIRFormatVUYA601_8,  kIRFormatVUYA709_Float};

TEST(ConvertPairs, IntoEitherWorkingLayoutAndOutOfBGraOnly) {
  // Two pixels of the widest format take 2 · 4 · 4 = 32 bytes, so 64 bytes hold either side of
  // every pair.
  std::vector<unsigned char> source(64, 0), destination(64);
  for (int32_t from : kAllFormats)
    for (int32_t to : kAllFormats) {
      // Of the 64 pairs 22 are supported: 16 into the two working layouts, and 6 more out of BGRA
      // float. An integer format into itself is refused like any other integer pair.
      const bool supported =
          to == kIRFormatBGRA_Float || to == kIRFormatVUYA601_Float || from == kIRFormatBGRA_Float;
      EXPECT_EQ(IR_Convert(source.data(), 0, from, destination.data(), 0, to, 2, 1, 4),
                supported ? kIRResultSuccess : kIRResultUnsupportedPair)
          << from << " to " << to;
    }
}

// Grey pixels (R = G = B = A = v) encoded from BGra into each integer format.
struct SpecialValue {
  const char *name;
  float v;
  // Full-range coding is v · 255 or v · 65535, so 0.5 in 16 bits is 32767.5, a tie that goes to
  // the even 32768.
  int bgra8, bgra16; // every channel
  // Luma clamps at the ends of the code, not at the nominal 16 and 235: v = 1.5 gives 16 + 328.5 =
  // 344.5, hence 255, and −0.5 gives 16 − 109.5, hence 0. For v = 0.5 it is 16 + 109.5 = 125.5,
  // which rounds to the even 126.
  int y8, c8, a8;    // vuya and vUYa: Y, both chromas, alpha
  // The same coding with offsets and scales 256 times larger: v = 0.5 gives 4096 + 28032 = 32128
  // exactly, with no rounding.
  int y16, c16, a16; // Vuya
};

// A NaN is taken as 0; infinities and values beyond the range clamp; the chroma of ±∞ grey is
// ∞ − ∞, a NaN, so neutral. 0.5 is the one exact tie of 8 bits: 127.5 rounds to even.
const SpecialValue kSpecialValues[] = {
    {"NaN", kNaN, 0, 0, 16, 128, 0, 4096, 32768, 0},
    {"plus infinity", kInf, 255, 65535, 255, 128, 255, 65535, 32768, 65535},
    {"minus infinity", -kInf, 0, 0, 0, 128, 0, 0, 32768, 0},
    {"minus a half", -0.5f, 0, 0, 0, 128, 0, 0, 32768, 0},
    {"minus zero", -0.0f, 0, 0, 16, 128, 0, 4096, 32768, 0},
    {"one and a half", 1.5f, 255, 65535, 255, 128, 255, 65535, 32768, 65535},
    {"four", 4.0f, 255, 65535, 255, 128, 255, 65535, 32768, 65535},
    {"a half", 0.5f, 128, 32768, 126, 128, 128, 32128, 32768, 32768},
};

TEST(FloatToInteger, SpecialValuesRoundAndClampIntoEveryIntegerFormat) {
  std::vector<float> row;
  // One pixel per table entry, in table order, so the codes of entry i start at index 4 · i in
  // every output below.
  for (const SpecialValue &s : kSpecialValues)
    row.insert(row.end(), {s.v, s.v, s.v, s.v});
  const std::vector<uint8_t> bgra8 = convert<uint8_t>(row, kIRFormatBGRA_Float, kIRFormatBGRA_8);
  const std::vector<uint16_t> bgra16 =
      convert<uint16_t>(row, kIRFormatBGRA_Float, kIRFormatBGRA_16);
  const std::vector<uint8_t> vuya = convert<uint8_t>(row, kIRFormatBGRA_Float, kIRFormatVUYA601_8);
  const std::vector<uint8_t> vuya709 =
      convert<uint8_t>(row, kIRFormatBGRA_Float, kIRFormatVUYA709_8);
  const std::vector<uint16_t> vuya16 =
      convert<uint16_t>(row, kIRFormatBGRA_Float, kIRFormatVUYA601_16);
  for (std::size_t i = 0; i < std::size(kSpecialValues); ++i) {
    const SpecialValue &s = kSpecialValues[i];
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(bgra8[4 * i + ch], s.bgra8) << s.name;
      EXPECT_EQ(bgra16[4 * i + ch], s.bgra16) << s.name;
    }
    // Both matrices share one set of expected codes because the luma weights sum to 1 in each, so
    // a grey's luma is v itself and its chroma is 0. The channel order is V, U, Y, alpha.
    for (const std::vector<uint8_t> *yuv : {&vuya, &vuya709}) {
      EXPECT_EQ((*yuv)[4 * i], s.c8) << s.name;
      EXPECT_EQ((*yuv)[4 * i + 1], s.c8) << s.name;
      EXPECT_EQ((*yuv)[4 * i + 2], s.y8) << s.name;
      EXPECT_EQ((*yuv)[4 * i + 3], s.a8) << s.name;
    }
    EXPECT_EQ(vuya16[4 * i], s.c16) << s.name;
    EXPECT_EQ(vuya16[4 * i + 1], s.c16) << s.name;
    EXPECT_EQ(vuya16[4 * i + 2], s.y16) << s.name;
    EXPECT_EQ(vuya16[4 * i + 3], s.a16) << s.name;
  }
}

// The floats on either side of each rounding boundary (k + 0.5)/scale go to k and k + 1: the
// rounding is of the exact product, not of a single-precision one.
TEST(FloatToInteger, RoundsToNearestRightAtEveryBoundary) {
  for (const auto &[format, maxCode] :
       {std::pair{kIRFormatBGRA_8, 255}, std::pair{kIRFormatBGRA_16, 65535}}) {
    std::vector<float> row;
    std::vector<int> expected;
    // There is one boundary between each code and the next, so k stops at maxCode − 1 and k + 1 is
    // still a valid code.
    for (int k = 0; k < maxCode; ++k) {
      // The boundary is computed in double so that the tests below can tell which side of it the
      // nearest float lies on.
      const double boundary = (k + 0.5) / maxCode;
      const float below = std::nextafter(float(boundary), 0.0f);
      const float above = std::nextafter(float(boundary), 2.0f);
      // The float nearest the boundary already lies on one side and is used there; only the other
      // side takes a step. Where the boundary is itself a float, as 127.5 / 255 = 0.5, both sides
      // step away, so the tie is left to the special values.
      const float nearBelow = float(boundary) < boundary ? float(boundary) : below;
      const float nearAbove = float(boundary) > boundary ? float(boundary) : above;
      row.insert(row.end(), {nearBelow, nearAbove, nearBelow, nearAbove});
      expected.insert(expected.end(), {k, k + 1, k, k + 1});
    }
    // Both code widths are widened to int so that they compare with the same expected vector.
    std::vector<int> got;
    if (format == kIRFormatBGRA_8)
      for (uint8_t c : convert<uint8_t>(row, kIRFormatBGRA_Float, format))
        got.push_back(c);
    else
      for (uint16_t c : convert<uint16_t>(row, kIRFormatBGRA_Float, format))
        got.push_back(c);
    EXPECT_EQ(got, expected) << "format " << format;
  }
}

// A call that is refused returns its code and leaves the destination as it was.
struct RefusedCall {
  const char *name;
  bool nullSource, nullDestination;
  // sourceOffset is in bytes and shifts the source pointer away from its 16-byte alignment.
  int32_t from, to, width, height, channelCount, sourceOffset;
  int32_t expected;
};

// Each entry spoils one thing in an otherwise valid call of 4 × 1 pixels with four channels, so
// the expected code can come only from that. 257 is the 8-bit BGRA format and 260 the float one.
const RefusedCall kRefusedCalls[] = {
    {"unknown source format", false, false, 1234, 260, 4, 1, 4, 0, kIRResultUnknownFormat},
    {"unknown destination format", false, false, 260, 0, 4, 1, 4, 0, kIRResultUnknownFormat},
    {"negative format number", false, false, -260, 260, 4, 1, 4, 0, kIRResultUnknownFormat},
    {"unsupported pair", false, false, kIRFormatBGRA_8, kIRFormatVUYA601_8, 4, 1, 4, 0,
     kIRResultUnsupportedPair},
    {"null source", true, false, 257, 260, 4, 1, 4, 0, kIRResultBadArgument},
    {"null destination", false, true, 257, 260, 4, 1, 4, 0, kIRResultBadArgument},
    {"negative width", false, false, 257, 260, -1, 1, 4, 0, kIRResultBadArgument},
    {"negative height", false, false, 257, 260, 4, -1, 4, 0, kIRResultBadArgument},
    {"three channels", false, false, 257, 260, 4, 1, 3, 0, kIRResultBadArgument},
    {"no channels", false, false, 257, 260, 4, 1, 0, 0, kIRResultBadArgument},
    {"float row off its alignment", false, false, 260, 257, 4, 1, 4, 1, kIRResultBadArgument},
};

TEST(ConvertRefuses, BadCallsWriteNothing) {
  alignas(16) unsigned char source[256] = {};
  for (const RefusedCall &c : kRefusedCalls) {
    alignas(16) unsigned char destination[256];
    // The filler is renewed for each case, so a stray write is blamed on the call that made it.
    // The source is all zeros, and a conversion of it would not leave 0xA5 bytes.
    std::memset(destination, 0xA5, sizeof destination);
    const int32_t result = IR_Convert(c.nullSource ? nullptr : source + c.sourceOffset, 0, c.from,
                                      c.nullDestination ? nullptr : destination, 0, c.to, c.width,
                                      c.height, c.channelCount);
    EXPECT_EQ(result, c.expected) << c.name;
    for (unsigned char b : destination)
      ASSERT_EQ(b, 0xA5) << c.name;
  }
}

TEST(ConvertRefuses, NothingToConvertSucceedsWithoutTouchingMemory) {
  // A width of zero succeeds even with null pointers, which are refused when there are pixels to
  // convert.
  EXPECT_EQ(IR_Convert(nullptr, 0, 257, nullptr, 0, 260, 0, 1, 4), kIRResultSuccess);
  float destination[4] = {7, 7, 7, 7};
  const uint8_t source[4] = {1, 2, 3, 4};
  // Here the pointers are valid and the height is zero; a converted pixel would have replaced the
  // 7 with at most 4/255.
  EXPECT_EQ(IR_Convert(source, 0, 257, destination, 0, 260, 1, 0, 4), kIRResultSuccess);
  EXPECT_EQ(destination[0], 7.0f);
}

TEST(ConvertRows, RowDistancesAreHonouredUpAndDown) {
  // Three rows of two 8-bit pixels, stored 12 bytes apart, into float rows 48 bytes apart;
  // then the same read bottom-up with a negative distance.
  uint8_t source[36] = {};
  // The codes of row y run from 10 · y to 10 · y + 7, so no two rows share a value and a row read
  // from the wrong place shows up.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 8; ++i)
      source[12 * y + i] = uint8_t(10 * y + i);
  for (int32_t direction : {1, -1}) {
    float destination[36];
    // Decoded 8-bit codes lie between 0 and 1, so −1 marks a float that was not written.
    std::fill(std::begin(destination), std::end(destination), -1.0f);
    // With a negative distance the pointer names the row that is read first, which is the last one
    // in memory: 2 · 12 = 24 bytes in.
    const uint8_t *first = direction > 0 ? source : source + 24;
    ASSERT_EQ(IR_Convert(first, 12 * direction, kIRFormatBGRA_8, destination, 48, 260, 2, 3, 4),
              kIRResultSuccess);
    for (int y = 0; y < 3; ++y) {
      // Only the source is walked backwards. With direction −1, destination row 0 gets source row
      // 2, so its value at i = 3 is 23/255.
      const int sourceRow = direction > 0 ? y : 2 - y;
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(destination[12 * y + i], float(10 * sourceRow + i) / 255.0f) << y << " " << i;
      for (int i = 8; i < 12; ++i)
        EXPECT_EQ(destination[12 * y + i], -1.0f) << "gap between rows written";
    }
  }
}

TEST(ConvertRows, ZeroRowDistanceMeansPackedRows) {
  const uint16_t source[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  float destination[16];
  // Packed rows here are 16 bytes of source and 32 of destination. A distance of 0 taken literally
  // would read the first row twice, and destination[8] would not become 8/65535.
  ASSERT_EQ(IR_Convert(source, 0, kIRFormatBGRA_16, destination, 0, 260, 2, 2, 4),
            kIRResultSuccess);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(destination[i], float(i) / 65535.0f);
}

TEST(ConvertRows, OverlappingRowsOrBuffersAreRefused) {
  // The 16-byte alignment keeps bytes + 16 and bytes + 32 valid float addresses, so the refusals
  // below come from overlap and not from misalignment. Eight 8-bit pixels occupy 32 bytes.
  alignas(16) unsigned char bytes[512] = {};
  // Rows closer than a row's length.
  EXPECT_EQ(IR_Convert(bytes, 4, kIRFormatBGRA_8, bytes + 256, 0, 260, 2, 2, 4),
            kIRResultBadArgument);
  // Destination overlapping the source.
  EXPECT_EQ(IR_Convert(bytes, 0, kIRFormatBGRA_8, bytes + 16, 0, 260, 8, 1, 4),
            kIRResultBadArgument);
  // Converting in place is refused even between equal formats, where it would change nothing.
  EXPECT_EQ(IR_Convert(bytes, 0, 260, bytes, 0, 260, 4, 1, 4), kIRResultBadArgument);
  // Touching but not overlapping is fine.
  EXPECT_EQ(IR_Convert(bytes, 0, kIRFormatBGRA_8, bytes + 32, 0, 260, 8, 1, 4), kIRResultSuccess);
}

} // namespace
