// Black, white, the primaries and secondaries and mid grey in every format, against values
// worked out by hand from the matrices and ranges (decimal arithmetic, rounded to nearest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/ImageConversion.h"
#include "tests/imaging/RowHelpers.h"

namespace {

using imaging_test::convert;

// Converts one row holding a pixel of each table colour and compares every channel with the table.
// Integer formats are encoded from BGRA float and, separately, decoded from the table's own codes
// into both working layouts; float formats are encoded and then decoded from that result. Each
// format is a test parameter that carries a pointer to the table column holding its expected
// values, so a new format needs a column and a parameter entry. Pixel i of every row belongs to
// kColours[i], an order that all the helpers keep.
struct KnownColour {
  const char *name;
  float bgr[3];     // B, G, R; alpha is 1
  double ycc601[3]; // Cr, Cb, Y
  double ycc709[3]; // Cr, Cb, Y
  int bgra8[3], bgra16[3];
  int vuya601_8[3], vuya601_16[3], vuya709_8[3]; // V, U, Y codes
};

// Y = Kr·R + Kg·G + Kb·B, Cb = (B − Y) / (2·(1 − Kb)), Cr = (R − Y) / (2·(1 − Kr)); video
// range codes 16 + 219·Y and 128 + 224·C (8-bit), 256 times that (16-bit). Mid grey is the
// 8-bit code 128 (128/255).
const KnownColour kColours[] = {
    {"black",
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0},
     {128, 128, 16},
     {32768, 32768, 4096},
     {128, 128, 16}},
    {"white",
     {1, 1, 1},
     {0, 0, 1},
     {0, 0, 1},
     {255, 255, 255},
     {65535, 65535, 65535},
     {128, 128, 235},
     {32768, 32768, 60160},
     {128, 128, 235}},
    {"red",
     {0, 0, 1},
     {0.5, -0.168736, 0.299},
     {0.5, -0.114572106, 0.2126},
     {0, 0, 255},
     {0, 0, 65535},
     {240, 90, 81},
     {61440, 23092, 20859},
     {240, 102, 63}},
    {"green",
     {0, 1, 0},
     {-0.418688, -0.331264, 0.587},
     {-0.454152908, -0.385427894, 0.7152},
     {0, 255, 0},
     {0, 65535, 0},
     {34, 54, 145},
     {8759, 13772, 37006},
     {26, 42, 173}},
    {"blue",
     {1, 0, 0},
     {-0.081312, 0.5, 0.114},
     {-0.0458470917, 0.5, 0.0722},
     {255, 0, 0},
     {65535, 0, 0},
     {110, 240, 41},
     {28105, 61440, 10487},
     {118, 240, 32}},
    {"yellow",
     {0, 1, 1},
     {0.081312, -0.5, 0.886},
     {0.0458470917, -0.5, 0.9278},
     {0, 255, 255},
     {0, 65535, 65535},
     {146, 16, 210},
     {37431, 4096, 53769},
     {138, 16, 219}},
    {"cyan",
     {1, 1, 0},
     {-0.5, 0.168736, 0.701},
     {-0.5, 0.114572106, 0.7874},
     {255, 255, 0},
     {65535, 65535, 0},
     {16, 166, 170},
     {4096, 42444, 43397},
     {16, 154, 188}},
    {"magenta",
     {1, 0, 1},
     {0.418688, 0.331264, 0.413},
     {0.454152908, 0.385427894, 0.2848},
     {255, 0, 255},
     {65535, 0, 65535},
     {222, 202, 106},
     {56777, 51764, 27250},
     {230, 214, 78}},
    {"mid grey",
     {128 / 255.0f, 128 / 255.0f, 128 / 255.0f},
     {0, 0, 0.501960784},
     {0, 0, 0.501960784},
     {128, 128, 128},
     {32896, 32896, 32896},
     {128, 128, 126},
     {32768, 32768, 32238},
     {128, 128, 126}},
};

// The common source of the encoding tests: one pixel per colour in table order, with alpha 1.
std::vector<float> bgraRow() {
  std::vector<float> row;
  for (const KnownColour &c : kColours)
    row.insert(row.end(), {c.bgr[0], c.bgr[1], c.bgr[2], 1.0f});
  return row;
}

struct IntegerFormat {
  const char *name;
  int32_t number;
  int bytes;
  // Selects the KnownColour column with this format's codes, in the order the channels are stored.
  const int (KnownColour::*codes)[3];
  // Alpha uses the full code range even in the video-range formats, so 1.0 is 255 or 65535 and not
  // 235.
  int alphaCode;
  bool yuv;
  int matrix;       // 601 or 709 for YUV
  double tolerance; // decoding error of one code step, spread by the matrix
};

// The BGRA bounds can be tight because every table colour falls on a code: mid grey is 128/255,
// and in 16 bits 128 · 257 = 32896 gives the same fraction. The YUV codes are rounded, by up to
// half a step: 0.5/219 ≈ 0.0023 of luma in 8 bits, and 256 times less in 16 bits.
const IntegerFormat kIntegerFormats[] = {
    {"bgra", kIRFormatBGRA_8, 1, &KnownColour::bgra8, 255, false, 0, 1e-7},
    {"Bgra", kIRFormatBGRA_16, 2, &KnownColour::bgra16, 65535, false, 0, 1e-7},
    {"vuya", kIRFormatVUYA601_8, 1, &KnownColour::vuya601_8, 255, true, 601, 0.004},
    {"Vuya", kIRFormatVUYA601_16, 2, &KnownColour::vuya601_16, 65535, true, 601, 2e-5},
    {"vUYa", kIRFormatVUYA709_8, 1, &KnownColour::vuya709_8, 255, true, 709, 0.004},
};

// Widens either code type to int, so one expected vector serves both and a failure prints numbers
// rather than characters.
template <typename T> std::vector<int> asInts(const std::vector<T> &v) {
  return std::vector<int>(v.begin(), v.end());
}

std::vector<int> expectedCodes(const IntegerFormat &f) {
  std::vector<int> row;
  // The parentheses are needed because indexing binds tighter than the pointer-to-member operator.
  for (const KnownColour &c : kColours)
    row.insert(row.end(), {(c.*f.codes)[0], (c.*f.codes)[1], (c.*f.codes)[2], f.alphaCode});
  return row;
}

class KnownColoursInIntegerFormats : public ::testing::TestWithParam<IntegerFormat> {};

// Codes must match exactly. Red in 8-bit BT.601, for example, has V = 128 + 224 · 0.5 = 240, U =
// 128 − 37.8, rounded to 90, and Y = 16 + 65.5, rounded to 81. The element type is a template
// argument of convert, so f.bytes picks between two instantiations.
TEST_P(KnownColoursInIntegerFormats, EncodeToTheHandComputedCodes) {
  const IntegerFormat &f = GetParam();
  const std::vector<float> source = bgraRow();
  const std::vector<int> got =
      f.bytes == 1 ? asInts(convert<uint8_t>(source, kIRFormatBGRA_Float, f.number))
                   : asInts(convert<uint16_t>(source, kIRFormatBGRA_Float, f.number));
  EXPECT_EQ(got, expectedCodes(f));
}

// Decoding starts from the table's codes and not from the encoder's output, so matching errors in
// the two directions cannot cancel out.
TEST_P(KnownColoursInIntegerFormats, DecodeBackToTheColoursAndTheirLumaChroma) {
  const IntegerFormat &f = GetParam();
  const std::vector<int> codes = expectedCodes(f);
  std::vector<float> bgra, ycc;
  if (f.bytes == 1) {
    const std::vector<uint8_t> row(codes.begin(), codes.end());
    bgra = convert<float>(row, f.number, kIRFormatBGRA_Float);
    // The target is the BT.601 working layout whatever the source format, so even the 709 format
    // is compared with ycc601 below.
    ycc = convert<float>(row, f.number, kIRFormatVUYA601_Float);
  } else {
    const std::vector<uint16_t> row(codes.begin(), codes.end());
    bgra = convert<float>(row, f.number, kIRFormatBGRA_Float);
    ycc = convert<float>(row, f.number, kIRFormatVUYA601_Float);
  }
  // A code step is 1/219 of luma and 1/224 of chroma; through the inverse matrix it moves a
  // colour channel by up to 1.8 times that, so the 8-bit YUV formats get a loose bound.
  const double colourTolerance = f.yuv ? f.tolerance * 2.0 : f.tolerance;
  for (std::size_t i = 0; i < std::size(kColours); ++i) {
    const KnownColour &c = kColours[i];
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_NEAR(bgra[4 * i + ch], c.bgr[ch], colourTolerance) << c.name << " channel " << ch;
      EXPECT_NEAR(ycc[4 * i + ch], c.ycc601[ch], colourTolerance) << c.name << " channel " << ch;
    }
    // Alpha is compared exactly: the top code divided by itself is 1 with no rounding.
    EXPECT_EQ(bgra[4 * i + 3], 1.0f) << c.name;
    EXPECT_EQ(ycc[4 * i + 3], 1.0f) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, KnownColoursInIntegerFormats,
                         ::testing::ValuesIn(kIntegerFormats), [](const auto &info) {
                           // The number keeps the test names distinct even where case is ignored,
                           // as in bgra_257 and Bgra_258.
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.number);
                         });

struct FloatFormat {
  const char *name;
  int32_t number;
  // Selects the luma and chroma column of the format's own matrix.
  const double (KnownColour::*ycc)[3]; // null for BGRA
};

const FloatFormat kFloatFormats[] = {
    {"BGra", kIRFormatBGRA_Float, nullptr},
    {"VUya", kIRFormatVUYA601_Float, &KnownColour::ycc601},
    {"VUYA", kIRFormatVUYA709_Float, &KnownColour::ycc709},
};

class KnownColoursInFloatFormats : public ::testing::TestWithParam<FloatFormat> {};

// Checks three results for each format: the encoded values, the colours decoded from them, and
// their conversion into the BT.601 working layout. For BGra the first two are same-format
// conversions.
TEST_P(KnownColoursInFloatFormats, EncodeAndDecodeWithinOneMillionth) {
  const FloatFormat &f = GetParam();
  const std::vector<float> source = bgraRow();
  const std::vector<float> encoded = convert<float>(source, kIRFormatBGRA_Float, f.number);
  const std::vector<float> decoded = convert<float>(encoded, f.number, kIRFormatBGRA_Float);
  // For VUYA this changes from the 709 matrix to the 601 one, so it is held to ycc601 and not to
  // the format's own column.
  const std::vector<float> ycc601 = convert<float>(encoded, f.number, kIRFormatVUYA601_Float);
  for (std::size_t i = 0; i < std::size(kColours); ++i) {
    const KnownColour &c = kColours[i];
    for (int ch = 0; ch < 3; ++ch) {
      // A null column means the format stores the colour itself, so the expected values are B, G
      // and R.
      const double expected = f.ycc != nullptr ? (c.*f.ycc)[ch] : c.bgr[ch];
      EXPECT_NEAR(encoded[4 * i + ch], expected, 1e-6) << c.name << " channel " << ch;
      EXPECT_NEAR(decoded[4 * i + ch], c.bgr[ch], 1e-6) << c.name << " channel " << ch;
      EXPECT_NEAR(ycc601[4 * i + ch], c.ycc601[ch], 1e-6) << c.name << " channel " << ch;
    }
    EXPECT_EQ(encoded[4 * i + 3], 1.0f);
    EXPECT_EQ(decoded[4 * i + 3], 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, KnownColoursInFloatFormats, ::testing::ValuesIn(kFloatFormats),
                         [](const auto &info) {
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.number);
                         });

} // namespace
