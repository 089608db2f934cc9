// Fitting the host's texts into the effect's working texts.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "params/ParameterName.h"

namespace {

struct FitCase {
  const char *label;
  const char *text;
  std::size_t limit;
  std::string expected;
};

// Test names show the case's label rather than its bytes.
void PrintTo(const FitCase &c, std::ostream *os) {
  *os << c.label;
}

class FitText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitText, CutsToTheLimitOnACharacterBoundary) {
  EXPECT_EQ(HXFilter::fitText(GetParam().text, GetParam().limit), GetParam().expected);
}

const std::string k31 = "Point 16 X Master Channel Curve";

INSTANTIATE_TEST_SUITE_P(
    Effect, FitText,
    ::testing::Values(
        FitCase{"MissingIsEmpty", nullptr, 31, ""}, FitCase{"Empty", "", 31, ""},
        FitCase{"Short", "Hue", 31, "Hue"}, FitCase{"ExactlyTheLimit", k31.c_str(), 31, k31},
        FitCase{"OneOver", "Point 16 X Master Channel Curves", 31, k31},
        FitCase{"FarOver", "Point 16 X Master Channel Curve, translated at length", 31, k31},
        // 30 letters then a two-byte character that would straddle the limit.
        FitCase{"TwoByteCharacterAtTheCut", "abcdefghijklmnopqrstuvwxyzabcd\xc3\xa9", 31,
                "abcdefghijklmnopqrstuvwxyzabcd"},
        FitCase{"TwoByteCharacterBeforeTheCut", "abcdefghijklmnopqrstuvwxyzabc\xc3\xa9xyz", 31,
                "abcdefghijklmnopqrstuvwxyzabc\xc3\xa9"},
        // A three-byte character whose last byte would be the 32nd.
        FitCase{"ThreeByteCharacterAtTheCut", "abcdefghijklmnopqrstuvwxyzabc\xe2\x82\xac", 31,
                "abcdefghijklmnopqrstuvwxyzabc"},
        FitCase{"NoLimit", "None|Invert Limit Color|Invert Mask", std::string::npos,
                "None|Invert Limit Color|Invert Mask"}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return info.param.label; });

} // namespace
