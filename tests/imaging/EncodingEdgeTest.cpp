// The fast encoders to integer codes against the plain kernel at the values where single and
// double precision could part: the floats on both sides of every rounding boundary (k + 0.5) and
// at every code, and the specials; under each rounding mode and with denormals flushed, as a
// host may set them. The full-range formats through the library's own twins of every set this
// processor has; the video-range codings through every set's twin of the row kernels, built
// on layouts of one coding (the library's own hold them only behind a colour matrix).
#define HX_IMAGING_KERNELS encoding_edge_test

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"
#include "imaging/RowKernels.h"
#include "tests/imaging/ControlWord.h"
#include "tests/imaging/UniformEncoders.h"

namespace {

using namespace hximaging;

using imaging_test::ControlWord;

float fromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The floats around each boundary of a coding (value ZeroCode + v·Scale), the specials, and
// random bit patterns and values.
std::vector<float> edgeValues(int32_t zeroCode, int32_t scale, int32_t maxCode) {
  constexpr int kEachSide = 20;
  std::vector<float> values;
  const auto around = [&](double point) {
    const float nearest = static_cast<float>(point);
    float below = nearest, above = nearest;
    values.push_back(nearest);
    for (int i = 0; i < kEachSide; ++i) {
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
      values.push_back(below);
      values.push_back(above);
    }
  };
  for (int32_t k = 0; k <= maxCode; ++k) {
    around((k + 0.5 - zeroCode) / scale);
    values.push_back(static_cast<float>(static_cast<double>(k - zeroCode) / scale));
  }
  around((-0.5 - zeroCode) / scale);
  const float max = std::numeric_limits<float>::max();
  const float denormal = std::numeric_limits<float>::denorm_min();
  for (float v : {0.5f,     0.0f,      -0.0f,  denormal, -denormal, 1e-40f, -1e-40f, 1.1754942e-38f,
                  INFINITY, -INFINITY, max,    -max,     3e38f,     1e10f,  -1e10f,  8388608.5f,
                  -0.5f,    -1.0f,     -1e-3f, 1.0001f,  1.5f,      2.0f,   256.0f,  65536.0f})
    values.push_back(v);
  for (uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu, 0xFFFFFFFFu,
                       0x7FA00000u, 0xFFA5A5A5u})
    values.push_back(fromBits(nan));
  std::mt19937 random(static_cast<uint32_t>(scale));
  std::uniform_real_distribution<float> nominal(-0.1f, 1.1f);
  for (int i = 0; i < 50000; ++i) {
    values.push_back(fromBits(static_cast<uint32_t>(random())));
    values.push_back(nominal(random));
  }
  values.resize((values.size() + 3) & ~std::size_t{3}, 0.25f);
  return values;
}

// How many values scale to a half-integer in single precision: the lanes the encoders hand to
// double. The fixture must hold them, or it would not show that hand-over.
std::size_t halfIntegerCount(const std::vector<float> &values, int32_t zeroCode, int32_t scale,
                             int32_t maxCode) {
  std::size_t count = 0;
  for (float v : values) {
    const float t = v * static_cast<float>(scale);
    if (t > -zeroCode && t < maxCode - zeroCode && t - std::floor(t) == 0.5f)
      ++count;
  }
  return count;
}

// The values converted as rows of an odd width, each starting one value past the source's and
// one code past the destination's alignment; the codes as bytes.
template <typename Code>
std::vector<unsigned char> encode(RowConversion convert, const std::vector<float> &values,
                                  unsigned mode) {
  constexpr std::size_t kWidth = 1021;
  std::vector<float> source(1, 0.0f);
  source.insert(source.end(), values.begin(), values.end());
  std::vector<Code> codes(values.size() + 1, Code{0x5A});
  const std::size_t pixels = values.size() / 4;
  {
    const ControlWord control(mode);
    for (std::size_t x = 0; x < pixels; x += kWidth)
      convert(source.data() + 1 + 4 * x, codes.data() + 1 + 4 * x,
              x + kWidth < pixels ? kWidth : pixels - x);
  }
  std::vector<unsigned char> bytes(values.size() * sizeof(Code));
  std::memcpy(bytes.data(), codes.data() + 1, bytes.size());
  return bytes;
}

template <typename Code>
void expectSameCodes(RowConversion plain, RowConversion fast, const std::vector<float> &values,
                     const char *what) {
  for (unsigned mode : imaging_test::kControlModes) {
    const std::vector<unsigned char> a = encode<Code>(plain, values, mode);
    const std::vector<unsigned char> b = encode<Code>(fast, values, mode);
    std::size_t at = 0;
    while (at < a.size() && a[at] == b[at])
      ++at;
    ASSERT_EQ(at, a.size()) << what << ", MXCSR bits " << std::hex << mode << std::dec
                            << ": first difference at value " << at / sizeof(Code) << " = "
                            << values[at / sizeof(Code)];
  }
}

TEST(EncodingEdges, FullRangeFormatsGiveThePlainCodesInEverySetAndMode) {
  const std::vector<float> eight = edgeValues(0, 255, 255);
  const std::vector<float> sixteen = edgeValues(0, 65535, 65535);
  ASSERT_GT(halfIntegerCount(eight, 0, 255, 255), 0u);
  ASSERT_GT(halfIntegerCount(sixteen, 0, 65535, 65535), 1000u);
  for (simd::Set set : simd::kVectorSets) {
    if (!simd::processorHas(set))
      continue;
    SCOPED_TRACE(static_cast<int>(set));
    expectSameCodes<uint8_t>(findRowSet(kIRFormatBGRA_8, simd::Set::Plain)->fromBGRAFloat,
                             findRowSet(kIRFormatBGRA_8, set)->fromBGRAFloat, eight, "bgra");
    expectSameCodes<uint16_t>(findRowSet(kIRFormatBGRA_16, simd::Set::Plain)->fromBGRAFloat,
                              findRowSet(kIRFormatBGRA_16, set)->fromBGRAFloat, sixteen, "Bgra");
  }
}

template <class C> using Uniform = Layout<C, C, C, C, Space::BGRA>;

template <class C>
void expectSameCodesOfCoding(imaging_test::VideoCoding coding, const char *what) {
  const std::vector<float> values = edgeValues(C::kZeroCode, C::kScale, C::kMaxCode);
  ASSERT_GT(halfIntegerCount(values, C::kZeroCode, C::kScale, C::kMaxCode), 0u) << what;
  const RowConversion plain = &convertRow<BGRAFloatLayout, Uniform<C>>;
  for (simd::Set set : simd::kVectorSets) {
    const imaging_test::UniformEncoders *twin = imaging_test::uniformEncoders(set);
    if (twin == nullptr || !simd::processorHas(set))
      continue;
    SCOPED_TRACE(simd::nameOf(set));
    expectSameCodes<typename C::Storage>(plain, twin->of[static_cast<int>(coding)], values, what);
  }
}

TEST(EncodingEdges, VideoRangeCodingsGiveThePlainCodesInEveryMode) {
  using imaging_test::VideoCoding;
  expectSameCodesOfCoding<Luma8>(VideoCoding::Luma8, "Luma8");
  expectSameCodesOfCoding<Chroma8>(VideoCoding::Chroma8, "Chroma8");
  expectSameCodesOfCoding<Luma16>(VideoCoding::Luma16, "Luma16");
  expectSameCodesOfCoding<Chroma16>(VideoCoding::Chroma16, "Chroma16");
}

} // namespace
