// What the render command derives from the parameter values: the qualifier's members, the
// soften radii from the host's ratios, the view mode and the split of the frame.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/ParameterIndex.h"
#include "render/FrameSettings.h"
#include "tests/render/RenderFixtures.h"

namespace {

using namespace HXFilter;
using rendertest::Parameters;

// Serves two inputs below: a soften amount and a split percent that are not numbers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the three ratios matter to these cases, so every other member of the host input starts at
// zero.
HostInput ratios(HostRatio h, HostRatio v, HostRatio a) {
  HostInput input{};
  input.horizontalScale = h;
  input.verticalScale = v;
  input.pixelAspect = a;
  return input;
}

// One row sets parameters on top of the fixture's defaults and brings its own check, so each row
// can look at just the members it concerns.
struct QualifierCase {
  std::string name;
  std::function<void(Parameters &)> set;
  HostInput input;
  std::function<void(const CurveCorrectorSettings &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const QualifierCase &c, std::ostream *os) {
  *os << c.name;
}

const HostRatio kOne{1, 1};
const HostRatio kHalf{1, 2};

const QualifierCase kQualifierCases[] = {
    {"Defaults", [](Parameters &) {}, ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) {
       const QualifierSettings &q = s.qualifier;
       EXPECT_EQ(s.viewMode, 1);
       EXPECT_EQ(s.pointCount, 16);
       EXPECT_EQ(q.hueStart, 0.5f); // 0 - 0.5 + 1
       EXPECT_EQ(q.hueEnd, 0.5f);   // 1 - 0.5
       // With the default offset of 0.5 both ends of the hue window land on 0.5. The ends alone
       // cannot tell the full circle from a window of no width, so this flag has to carry the
       // difference.
       EXPECT_EQ(q.hueWholeCircle, 1);
       EXPECT_EQ(q.saturationStart, 0.0f);
       EXPECT_EQ(q.saturationEnd, 1.0f);
       EXPECT_EQ(q.lumaStart, 0.0f);
       EXPECT_EQ(q.lumaEnd, 1.0f);
       EXPECT_EQ(q.soften, 0.0f);
       EXPECT_EQ(q.softenRadiusX, 0.0f);
       EXPECT_EQ(q.softenRadiusY, 0.0f);
       EXPECT_EQ(q.invertMode, 1);
       EXPECT_EQ(q.kernelIndex(), 56u) << "every test left out";
       // The default curves have their upper end in slot 1, at 255, and the slots after the last
       // point hold 0.
       EXPECT_EQ(s.masterX[1], 255.0f);
       EXPECT_EQ(s.blueY[1], 255.0f);
       EXPECT_EQ(s.redX[2], 0.0f);
     }},
    {"HueOffsetWraps",
     [](Parameters &p) {
       // The offset is already a fraction of the circle, while the thresholds are percents. 10
       // becomes 0.1, and 0.1 - 0.25 = -0.15 is below zero, so a whole turn is added and gives
       // 0.85.
       p.slider(HUE_OFFSET) = 0.25;
       p.slider(HUE_START_THRESHOLD) = 10;
       p.slider(HUE_END_THRESHOLD) = 20;
     },
     ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) {
       // The exact comparisons repeat the arithmetic in single precision and in the same order,
       // since rounding depends on both. The looser ones after them state the plain values.
       EXPECT_EQ(s.qualifier.hueStart, 0.1f - 0.25f + 1.0f); // 0.85
       EXPECT_EQ(s.qualifier.hueEnd, 0.2f - 0.25f + 1.0f);   // 0.95
       EXPECT_NEAR(s.qualifier.hueStart, 0.85f, 1e-6f);
       EXPECT_NEAR(s.qualifier.hueEnd, 0.95f, 1e-6f);
       EXPECT_EQ(s.qualifier.hueWholeCircle, 0);
     }},
    {"EqualThresholdsAreNotTheWholeCircle",
     [](Parameters &p) {
       // Both ends become 0.3 - 0.5 + 1 = 0.8. They coincide just as the defaults do, but here the
       // flag must be 0, so it cannot be derived by comparing the finished ends.
       p.slider(HUE_START_THRESHOLD) = 30;
       p.slider(HUE_END_THRESHOLD) = 30;
     },
     ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) {
       EXPECT_EQ(s.qualifier.hueStart, s.qualifier.hueEnd);
       EXPECT_EQ(s.qualifier.hueWholeCircle, 0);
     }},
    {"RangesAreFractions",
     [](Parameters &p) {
       // Every slider gets a different value, so two members filled from each other's parameter
       // would fail the check.
       p.slider(HUE_START_SOFTNESS) = 5;
       p.slider(HUE_END_SOFTNESS) = 7.5;
       p.slider(SATURATION_START_THRESHOLD) = 12.5;
       p.slider(SATURATION_START_SOFTNESS) = 1;
       p.slider(SATURATION_END_THRESHOLD) = 80;
       p.slider(SATURATION_END_SOFTNESS) = 2;
       p.slider(LUMA_START_THRESHOLD) = 25;
       p.slider(LUMA_START_SOFTNESS) = 3;
       p.slider(LUMA_END_THRESHOLD) = 75;
       p.slider(LUMA_END_SOFTNESS) = 4;
       p.slider(EDGE_THINNING) = -50;
       p.popup(INVERT) = 3;
     },
     ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) {
       const QualifierSettings &q = s.qualifier;
       // The expected values are written as float divisions because the comparison is exact.
       EXPECT_EQ(q.hueStartSoftness, 5.0f / 100.0f);
       EXPECT_EQ(q.hueEndSoftness, 7.5f / 100.0f);
       EXPECT_EQ(q.saturationStart, 12.5f / 100.0f);
       EXPECT_EQ(q.saturationStartSoftness, 1.0f / 100.0f);
       EXPECT_EQ(q.saturationEnd, 80.0f / 100.0f);
       EXPECT_EQ(q.saturationEndSoftness, 2.0f / 100.0f);
       EXPECT_EQ(q.lumaStart, 25.0f / 100.0f);
       EXPECT_EQ(q.lumaStartSoftness, 3.0f / 100.0f);
       EXPECT_EQ(q.lumaEnd, 75.0f / 100.0f);
       EXPECT_EQ(q.lumaEndSoftness, 4.0f / 100.0f);
       // Unlike the ranges above, edge thinning is not divided by 100 and keeps its sign.
       EXPECT_EQ(q.edgeThinning, -50.0f);
       EXPECT_EQ(q.invertMode, 3);
     }},
    {"SoftenRadiiAtHalfScale", [](Parameters &p) { p.slider(SOFTEN) = 10; },
     ratios(kHalf, kHalf, kOne),
     [](const CurveCorrectorSettings &s) {
       // Soften stays in slider units. The radii in these cases agree with sqrt(2) * |scale| *
       // soften, with X also multiplied by the root of the pixel aspect: at scale 1/2 and aspect 1
       // that is 1.41421 * 0.5 * 10 = 7.07107 on both axes.
       EXPECT_EQ(s.qualifier.soften, 10.0f);
       EXPECT_NEAR(s.qualifier.softenRadiusX, 7.0710678f, 1e-6f);
       // Pins the bits as well: the result must equal a root and product taken in double and
       // narrowed to float once, at the end.
       EXPECT_EQ(s.qualifier.softenRadiusX, static_cast<float>(std::sqrt(0.5) * 10.0));
       EXPECT_EQ(s.qualifier.softenRadiusY, s.qualifier.softenRadiusX);
     }},
    {"SoftenRadiiWithPixelAspectTwo", [](Parameters &p) { p.slider(SOFTEN) = 10; },
     ratios(kHalf, kHalf, HostRatio{2, 1}),
     [](const CurveCorrectorSettings &s) {
       // The aspect of 2 goes under the root for X only: sqrt(0.5 * 2) * 10 = 10, while Y stays at
       // sqrt(0.5) * 10.
       EXPECT_EQ(s.qualifier.softenRadiusX, 10.0f);
       EXPECT_NEAR(s.qualifier.softenRadiusY, 7.0710678f, 1e-6f);
     }},
    // A ratio over 0 gives no radius along its axis: that blur pass is left out.
    {"ZeroDenominators", [](Parameters &p) { p.slider(SOFTEN) = 10; },
     ratios(HostRatio{1, 0}, kHalf, kOne),
     [](const CurveCorrectorSettings &s) {
       EXPECT_EQ(s.qualifier.softenRadiusX, 0.0f);
       EXPECT_NEAR(s.qualifier.softenRadiusY, 7.0710678f, 1e-6f);
     }},
    {"ZeroAspectDenominatorAndZeroVertical", [](Parameters &p) { p.slider(SOFTEN) = 10; },
     ratios(kOne, HostRatio{0, 0}, HostRatio{1, 0}),
     [](const CurveCorrectorSettings &s) {
       // X is lost although the horizontal ratio is a good 1/1, because it also needs the aspect.
       // Y is lost through its own zero denominator.
       EXPECT_EQ(s.qualifier.softenRadiusX, 0.0f);
       EXPECT_EQ(s.qualifier.softenRadiusY, 0.0f);
     }},
    {"NegativeAspectHasNoRoot", [](Parameters &p) { p.slider(SOFTEN) = 10; },
     ratios(kOne, HostRatio{-1, 1}, HostRatio{-1, 1}),
     [](const CurveCorrectorSettings &s) {
       // An aspect of -1 leaves no real root for X, which becomes 0 and not NaN. The vertical
       // scale of -1 still gives a positive radius, about 14.142.
       EXPECT_EQ(s.qualifier.softenRadiusX, 0.0f);
       EXPECT_NEAR(s.qualifier.softenRadiusY, static_cast<float>(std::sqrt(2.0) * 10.0), 1e-5f);
     }},
    {"SoftenNotANumber", [](Parameters &p) { p.slider(SOFTEN) = kNaN; }, ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) {
       // The amount itself is passed on as NaN; only the radii fall back to 0. Code that reads the
       // settings must not take a zero radius to mean that soften is 0.
       EXPECT_TRUE(std::isnan(s.qualifier.soften));
       EXPECT_EQ(s.qualifier.softenRadiusX, 0.0f);
       EXPECT_EQ(s.qualifier.softenRadiusY, 0.0f);
     }},
    {"ShowMaskOverridesLuma",
     [](Parameters &p) {
       // The checkbox wins over the popup: the view becomes 4, where the popup's choice alone
       // would give 2.
       p.popup(VIEW_MODE) = 2;
       p.checkbox(SHOW_MASK) = 1;
     },
     ratios(kOne, kOne, kOne), [](const CurveCorrectorSettings &s) { EXPECT_EQ(s.viewMode, 4); }},
    {"LumaView", [](Parameters &p) { p.popup(VIEW_MODE) = 2; }, ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) { EXPECT_EQ(s.viewMode, 2); }},
    {"PointsNarrowedToSingle", [](Parameters &p) { p.slider(curvePointXIndex(2, 5) + 1) = 0.1; },
     ratios(kOne, kOne, kOne),
     [](const CurveCorrectorSettings &s) { EXPECT_EQ(s.greenY[5], 0.1f); }},
};

class QualifierValues : public ::testing::TestWithParam<QualifierCase> {};

TEST_P(QualifierValues, Filled) {
  const QualifierCase &c = GetParam();
  Parameters parameters;
  // The parameters must be set before the snapshot is taken from them. The curve members of the
  // settings are pointers, so the snapshot stays in scope until the check has read through them.
  c.set(parameters);
  CurveSnapshot snapshot;
  takeCurveSnapshot(parameters.list(), &snapshot);
  CurveCorrectorSettings settings{};
  fillCurveCorrectorSettings(parameters.list(), c.input, snapshot, &settings);
  c.check(settings);
}

INSTANTIATE_TEST_SUITE_P(RenderCommand, QualifierValues, ::testing::ValuesIn(kQualifierCases),
                         [](const auto &info) { return info.param.name; });

TEST(HostRatio, ZeroDenominatorHasNoValue) {
  double v = -1;
  EXPECT_TRUE(hostRatioValue(HostRatio{-3, 4}, &v));
  EXPECT_EQ(v, -0.75);
  EXPECT_FALSE(hostRatioValue(HostRatio{3, 0}, &v));
  EXPECT_TRUE(hostRatioValue(HostRatio{1, 4294967295u}, &v)) << "the denominator is unsigned";
  // Read as a signed 32-bit number the denominator would be -1 and so would the ratio; the right
  // value is tiny but above zero.
  EXPECT_GT(v, 0.0);
}

// The expected split lists the width and height of the view, whether a rest is copied, and that
// rest as left, top, right, bottom. Layout 1 cuts the frame into top and bottom, layout 2 into
// left and right.
struct SplitCase {
  std::string name;
  bool on;
  int32_t layout;
  double percent;
  int32_t inputWidth, inputHeight, outputWidth, outputHeight;
  FrameSplit expected;
};

void PrintTo(const SplitCase &c, std::ostream *os) {
  *os << c.name;
}

// The percent loses its fraction before it is applied: 33.9 counts as 33, so 1080 * 33 / 100 =
// 356.4 gives 356, where 33.9 would have given 366. It is taken of the input's size and only then
// limited to the output: with 100 rows in and 60 out, 50 percent is row 50, not 30. The rest
// begins exactly where the view ends, so no row or column is missed or done twice. At 0 the rest
// is the whole frame, at 100 it is empty.
const SplitCase kSplitCases[] = {
    {"Off", false, 1, 50, 1920, 1080, 1920, 1080, {1920, 1080, false, {}}},
    {"Horizontal50", true, 1, 50, 1920, 1080, 1920, 1080, {1920, 540, true, {0, 540, 1920, 1080}}},
    {"Horizontal33_9",
     true,
     1,
     33.9,
     1920,
     1080,
     1920,
     1080,
     {1920, 356, true, {0, 356, 1920, 1080}}},
    {"Horizontal0", true, 1, 0, 1920, 1080, 1920, 1080, {1920, 0, true, {0, 0, 1920, 1080}}},
    {"Horizontal100",
     true,
     1,
     100,
     1920,
     1080,
     1920,
     1080,
     {1920, 1080, true, {0, 1080, 1920, 1080}}},
    {"Vertical50", true, 2, 50, 1920, 1080, 1920, 1080, {960, 1080, true, {960, 0, 1920, 1080}}},
    {"Vertical33_9",
     true,
     2,
     33.9,
     1920,
     1080,
     1920,
     1080,
     {633, 1080, true, {633, 0, 1920, 1080}}},
    {"Vertical0", true, 2, 0, 1920, 1080, 1920, 1080, {0, 1080, true, {0, 0, 1920, 1080}}},
    {"Vertical100",
     true,
     2,
     100,
     1920,
     1080,
     1920,
     1080,
     {1920, 1080, true, {1920, 0, 1920, 1080}}},
    // Percents outside 0..100 and NaN are brought into range.
    {"Above100", true, 1, 250, 64, 48, 64, 48, {64, 48, true, {0, 48, 64, 48}}},
    {"Negative", true, 2, -20, 64, 48, 64, 48, {0, 48, true, {0, 0, 64, 48}}},
    {"NotANumber", true, 1, kNaN, 64, 48, 64, 48, {64, 0, true, {0, 0, 64, 48}}},
    {"Huge", true, 1, 1e300, 64, 48, 64, 48, {64, 48, true, {0, 48, 64, 48}}},
    // Both views are limited to what both frames hold, and so is the copied rectangle.
    {"SmallerOutput", false, 1, 50, 100, 100, 80, 60, {80, 60, false, {}}},
    {"SmallerOutputSplit", true, 1, 50, 100, 100, 80, 60, {80, 50, true, {0, 50, 80, 60}}},
    {"SmallerInputSplit", true, 2, 50, 40, 30, 80, 60, {20, 30, true, {20, 0, 40, 30}}},
    {"NegativeSizes", true, 1, 50, -5, 30, 80, -1, {0, 0, true, {0, 0, 0, 0}}},
    {"LayoutOutOfRangeIsHorizontal", true, 7, 50, 10, 10, 10, 10, {10, 5, true, {0, 5, 10, 10}}},
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, SizesAndRectangle) {
  const SplitCase &c = GetParam();
  Parameters parameters;
  parameters.checkbox(SHOW_SPLIT_VIEW) = c.on ? 1 : 0;
  parameters.popup(SPLIT_VIEW_LAYOUT) = c.layout;
  parameters.slider(SPLIT_VIEW_PERCENT) = c.percent;
  ImageBuffer input{};
  // Only the sizes are filled in; the split is worked out from geometry, with no pixels behind
  // either buffer.
  input.width = c.inputWidth, input.height = c.inputHeight;
  ImageBuffer output{};
  output.width = c.outputWidth, output.height = c.outputHeight;
  const FrameSplit s = splitFrame(parameters.list(), input, output);
  EXPECT_EQ(s.width, c.expected.width);
  EXPECT_EQ(s.height, c.expected.height);
  ASSERT_EQ(s.copyRest, c.expected.copyRest);
  // The rectangle is compared only when it is to be copied, so its content is left open when the
  // split is off.
  if (s.copyRest) {
    EXPECT_EQ(s.rest.left, c.expected.rest.left);
    EXPECT_EQ(s.rest.top, c.expected.rest.top);
    EXPECT_EQ(s.rest.right, c.expected.rest.right);
    EXPECT_EQ(s.rest.bottom, c.expected.rest.bottom);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// hence 33_9 for 33.9.
INSTANTIATE_TEST_SUITE_P(RenderCommand, Split, ::testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return info.param.name; });

TEST(RenderParameters, EveryRecordMustBeThere) {
  Parameters parameters;
  EXPECT_TRUE(hasRenderParameters(parameters.list()));
  EXPECT_FALSE(hasRenderParameters(nullptr));
  // Clearing one record is enough to fail the whole list. It comes last because the change stays
  // in the fixture's list.
  parameters.list()[SOFTEN] = nullptr;
  EXPECT_FALSE(hasRenderParameters(parameters.list()));
}

} // namespace
