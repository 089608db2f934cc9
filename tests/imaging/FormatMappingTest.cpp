// The eight pixel-format codes through the two mapping functions.
#include <gtest/gtest.h>

#include "imaging/ImageConversion.h"

namespace {

// Chains SDKToBEPixelFormat into BEToIRPixelFormat, so a four-character code becomes a small
// record and the record a format number. Unknown codes must yield an all-zero record, and that
// record, like a valid one with a field altered, must map to kIRFormatInvalid.
struct Mapping {
  PixelFormatCode code;
  int32_t number;
};

// Several codes differ only in the case of their letters, so the lookup must be case-sensitive.
constexpr Mapping kMappings[] = {
    {HX_PIXEL_FORMAT('B', 'G', 'r', 'a'), 260},  {HX_PIXEL_FORMAT('V', 'U', 'y', 'a'), 2309},
    {HX_PIXEL_FORMAT('v', 'U', 'Y', 'a'), 2306}, {HX_PIXEL_FORMAT('B', 'g', 'r', 'a'), 258},
    {HX_PIXEL_FORMAT('V', 'u', 'y', 'a'), 2307}, {HX_PIXEL_FORMAT('b', 'g', 'r', 'a'), 257},
    {HX_PIXEL_FORMAT('v', 'u', 'y', 'a'), 2305}, {HX_PIXEL_FORMAT('V', 'U', 'Y', 'A'), 2310},
};

TEST(FormatMapping, EachCodeChainsToItsFormatNumber) {
  for (const Mapping &m : kMappings)
    EXPECT_EQ(BEToIRPixelFormat(SDKToBEPixelFormat(m.code)), m.number) << std::hex << m.code;
}

TEST(FormatMapping, TheTwoWorkingLayoutsHaveTheirFixedNumbers) {
  // Written as plain numbers, these codes do not depend on how HX_PIXEL_FORMAT packs its letters.
  EXPECT_EQ(BEToIRPixelFormat(SDKToBEPixelFormat(0x61724742)), 260);
  EXPECT_EQ(BEToIRPixelFormat(SDKToBEPixelFormat(0x61795556)), 2309);
}

TEST(FormatMapping, UnknownCodesAndRecordsGiveTheInvalidNumber) {
  for (PixelFormatCode code : {0u, 0x61726762u + 1, HX_PIXEL_FORMAT('b', 'g', 'r', 'A'),
                               HX_PIXEL_FORMAT('Y', 'U', 'Y', '2'), 0xffffffffu}) {
    const BackendPixelFormat backend = SDKToBEPixelFormat(code);
    // The OR is zero only if every field is zero.
    EXPECT_EQ(backend.family | backend.bitsPerChannel | backend.matrix | backend.reserved, 0);
    EXPECT_EQ(BEToIRPixelFormat(backend), kIRFormatInvalid) << std::hex << code;
  }
  // Starting from a valid record leaves the altered field as the only reason for refusal.
  BackendPixelFormat tampered = SDKToBEPixelFormat(HX_PIXEL_FORMAT('b', 'g', 'r', 'a'));
  tampered.reserved = 1;
  EXPECT_EQ(BEToIRPixelFormat(tampered), kIRFormatInvalid);
  tampered = SDKToBEPixelFormat(HX_PIXEL_FORMAT('b', 'g', 'r', 'a'));
  tampered.matrix = 709; // no 709 BGRA
  EXPECT_EQ(BEToIRPixelFormat(tampered), kIRFormatInvalid);
}

TEST(FormatMapping, TheBackendRecordIsEightBytesPassedByValue) {
  static_assert(sizeof(BackendPixelFormat) == 8);
}

} // namespace
