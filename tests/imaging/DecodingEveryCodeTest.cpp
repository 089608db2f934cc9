// Every code of every channel of the integer formats through each fast decoding twin, against
// the plain kernel, under each rounding mode and with denormals flushed. The twins decode by a
// split reciprocal where it gives the division's bits (SplitReciprocal.h), which only every code
// can show.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"
#include "tests/imaging/ControlWord.h"

namespace {

using hximaging::RowConversion;
using hximaging::RowSet;

// A row holding every code in each channel: channel c of pixel i is (i·(2c + 1) + 37c) mod
// 2^bits, a bijection for each c, so that the channels of a pixel differ; five pixels past the
// last code leave a ragged tail.
template <typename Code> std::vector<Code> everyCodeRow() {
  constexpr uint32_t kCodes = 1u << (8 * sizeof(Code));
  std::vector<Code> row(4 * (kCodes + 5));
  for (uint32_t i = 0; i < kCodes + 5; ++i)
    for (uint32_t c = 0; c < 4; ++c)
      row[4 * i + c] = static_cast<Code>((i * (2 * c + 1) + 37 * c) % kCodes);
  return row;
}

// The floats as bytes; source and destination each start one channel off alignment.
template <typename Code>
std::vector<unsigned char> decode(RowConversion convert, const std::vector<Code> &row,
                                  unsigned mode) {
  std::vector<Code> source(1, Code{0});
  source.insert(source.end(), row.begin(), row.end());
  std::vector<float> floats(row.size() + 1, -1.0f);
  {
    const imaging_test::ControlWord control(mode);
    convert(source.data() + 1, floats.data() + 1, row.size() / 4);
  }
  std::vector<unsigned char> bytes(row.size() * sizeof(float));
  std::memcpy(bytes.data(), floats.data() + 1, bytes.size());
  return bytes;
}

template <typename Code> void expectEveryCodeDecodedAlike(int32_t number) {
  const std::vector<Code> row = everyCodeRow<Code>();
  for (simd::Set set : simd::kVectorSets) {
    if (!simd::processorHas(set))
      continue;
    for (RowConversion RowSet::*which : {&RowSet::toBGRAFloat, &RowSet::toVUYA601Float}) {
      const RowConversion plain = hximaging::findRowSet(number, simd::Set::Plain)->*which;
      const RowConversion fast = hximaging::findRowSet(number, set)->*which;
      for (unsigned mode : imaging_test::kControlModes) {
        const std::vector<unsigned char> a = decode(plain, row, mode);
        const std::vector<unsigned char> b = decode(fast, row, mode);
        std::size_t at = 0;
        while (at < a.size() && a[at] == b[at])
          ++at;
        ASSERT_EQ(at, a.size()) << "format " << number << ", set " << static_cast<int>(set)
                                << (which == &RowSet::toBGRAFloat ? ", to BGRA" : ", to VUYA")
                                << ", MXCSR bits " << std::hex << mode << std::dec
                                << ": first difference at channel " << at / sizeof(float);
      }
    }
  }
}

TEST(DecodingEveryCode, EachTwinGivesThePlainFloatsInEveryMode) {
  expectEveryCodeDecodedAlike<uint8_t>(kIRFormatBGRA_8);
  expectEveryCodeDecodedAlike<uint16_t>(kIRFormatBGRA_16);
  expectEveryCodeDecodedAlike<uint8_t>(kIRFormatVUYA601_8);
  expectEveryCodeDecodedAlike<uint8_t>(kIRFormatVUYA709_8);
  expectEveryCodeDecodedAlike<uint16_t>(kIRFormatVUYA601_16);
}

} // namespace
