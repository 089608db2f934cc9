// The tone curves on the numbers their construction is known to give.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveEvaluation.h"

namespace {

using HXFilter::CurveCorrectorFilterRenderer;
using HXFilter::CurveCorrectorSettings;

struct Point {
  float x, y;
};

struct Sample {
  float input;
  float expected;
  float tolerance; // half a unit in the last digit the expected value is known to
};

struct CurveCase {
  std::string name;
  std::vector<Point> slots; // leading slots; the rest of the 16 are (0, 0)
  int32_t activePoints;
  std::vector<float> secondDerivatives; // empty: not checked
  std::vector<Sample> samples;
};

void PrintTo(const CurveCase &c, std::ostream *os) {
  *os << c.name;
}

// A curve's 16 slots, as the render command fills them.
struct Slots {
  float x[16] = {};
  float y[16] = {};
  explicit Slots(const std::vector<Point> &points) {
    for (size_t i = 0; i < points.size(); ++i) {
      x[i] = points[i].x;
      y[i] = points[i].y;
    }
  }
};

class CurveTable : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTable, CountsBuildsAndEvaluates) {
  const CurveCase &c = GetParam();
  Slots slots(c.slots);
  CurveCorrectorSettings settings{};
  settings.pointCount = 16;
  settings.masterX = settings.redX = settings.greenX = settings.blueX = slots.x;
  settings.masterY = settings.redY = settings.greenY = settings.blueY = slots.y;

  int32_t counts[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(CurveCorrectorFilterRenderer::CountActivePoints(settings, &counts[0], &counts[1],
                                                              &counts[2], &counts[3]));
  for (int32_t count : counts)
    EXPECT_EQ(count, c.activePoints);
  const int32_t n = counts[0];

  float d[16];
  for (float &v : d)
    v = -999.0f; // to see what the construction writes
  EXPECT_EQ(CurveCorrectorFilterRenderer::BuildSecondDerivatives(slots.x, slots.y, n, d), n > 0);
  if (n == 0) {
    EXPECT_EQ(d[0], -999.0f) << "an empty curve leaves its table untouched";
  }
  for (size_t i = 0; i < c.secondDerivatives.size(); ++i)
    EXPECT_NEAR(d[i], c.secondDerivatives[i], 5e-8) << "D[" << i << "]";

  for (const Sample &s : c.samples) {
    const float got = CurveCorrectorFilterRenderer::EvaluateCurve(slots.x, slots.y, d, n, s.input);
    if (s.tolerance == 0.0f)
      EXPECT_EQ(got, s.expected) << "at " << s.input;
    else
      EXPECT_NEAR(got, s.expected, s.tolerance) << "at " << s.input;
  }
}

const CurveCase kCurves[] = {
    {"Identity",
     {{0, 0}, {255, 255}},
     2,
     {0, 0},
     {{-10, -10, 0}, {0, 0, 0}, {100, 100, 1e-4f}, {255, 255, 0}, {300, 300, 0}}},
    {"FourPoints",
     {{0, 0}, {64, 96}, {192, 160}, {255, 255}},
     4,
     {0, -0.0235303f, 0.0237160f, 0},
     {{32, 54.02376f, 5e-6f},
      {64, 96, 0},
      {128, 127.8099f, 5e-5f},
      {200, 168.806f, 5e-4f},
      {-10, -10, 0},
      {300, 300, 0}}},
    {"FallingLine",
     {{0, 255}, {128, 0}},
     2,
     {0, 0},
     {{-5, 260, 0}, {64, 127.5f, 0}, {200, -72, 0}}},
    {"FlatEnds",
     {{20, 40}, {200, 220}},
     2,
     {0, 0},
     {{-5, 35, 0}, {10, 40, 0}, {230, 220, 0}, {300, 265, 0}}},
    // Rows 1 and 2 are degenerate and stay 0; 100 settles on the interval starting at the
    // second point with X = 100.
    {"RepeatedX",
     {{0, 0}, {100, 50}, {100, 200}, {255, 255}},
     4,
     {0, 0, 0, 0},
     {{100, 200, 0}, {99, 49.5f, 1e-5f}}},
    // No interval of non-zero width: the point itself maps to itself.
    {"SinglePoint",
     {{50, 100}},
     1,
     {0},
     {{-10, 90, 0},
      {0, 100, 0},
      {20, 100, 0},
      {50, 50, 0},
      {100, 100, 0},
      {255, 100, 0},
      {300, 145, 0}}},
    {"AllEmpty", {}, 0, {}, {{-10, -10, 0}, {0, 0, 0}, {128, 128, 0}, {300, 300, 0}}},
    // The (0, 0) slot counts as a point; X is not increasing around it, so row 1 stays 0.
    {"OutOfOrder",
     {{10, 10}, {0, 0}, {255, 255}},
     3,
     {0, 0, 0},
     {{5, 10, 0}, {-5, 5, 0}, {128, 128, 1e-4f}, {300, 300, 0}}},
    // A gap of empty slots before the last point: they are points of the curve.
    {"InnerEmptySlots", {{0, 0}, {0, 0}, {0, 0}, {255, 255}}, 4, {0, 0, 0, 0}, {}},
};

INSTANTIATE_TEST_SUITE_P(Curves, CurveTable, ::testing::ValuesIn(kCurves),
                         [](const auto &info) { return info.param.name; });

TEST(CurveCount, EachCurveKeepsItsOwnCountAndMissingPlacesFail) {
  Slots master({{0, 0}, {255, 255}});
  Slots red({{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  Slots green({});
  Slots blue({{50, 100}});
  CurveCorrectorSettings settings{};
  settings.pointCount = 16;
  settings.masterX = master.x, settings.masterY = master.y;
  settings.redX = red.x, settings.redY = red.y;
  settings.greenX = green.x, settings.greenY = green.y;
  settings.blueX = nullptr, settings.blueY = blue.y; // a missing array: no points
  int32_t m = -1, r = -1, g = -1, b = -1;
  ASSERT_TRUE(CurveCorrectorFilterRenderer::CountActivePoints(settings, &m, &r, &g, &b));
  EXPECT_EQ(m, 2);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);

  int32_t untouched = -1;
  EXPECT_FALSE(
      CurveCorrectorFilterRenderer::CountActivePoints(settings, &untouched, &r, &g, nullptr));
  EXPECT_EQ(untouched, -1);
}

TEST(CurveFailures, MissingArgumentsAndNaN) {
  Slots s({{0, 0}, {255, 255}});
  float d[16] = {};
  float value = -1;
  EXPECT_FALSE(CurveCorrectorFilterRenderer::BuildSecondDerivatives(nullptr, s.y, 2, d));
  EXPECT_FALSE(CurveCorrectorFilterRenderer::BuildSecondDerivatives(s.x, s.y, 0, d));
  EXPECT_FALSE(CurveCorrectorFilterRenderer::InterpolateSpline(s.x, s.y, d, 2, 10, nullptr));
  EXPECT_FALSE(CurveCorrectorFilterRenderer::InterpolateSpline(s.x, s.y, d, 0, 10, &value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(std::isnan(CurveCorrectorFilterRenderer::EvaluateCurve(
      s.x, s.y, d, 2, std::numeric_limits<float>::quiet_NaN())));
}

// On points in ascending X, repeats included, counting finds the interval the bisection finds:
// the spline and the curve give the same bits and the same failures for every input, at the
// points, beside them, between them, outside them, and not a number at all.
TEST(AscendingPoints, CountingGivesTheBisectionsBits) {
  using HXFilter::PointOrder;
  std::mt19937 random(31);
  std::uniform_real_distribution<float> level(0.0f, 255.0f);
  const float specials[] = {-1e30f,
                            -300.0f,
                            -1.0f,
                            -0.0f,
                            0.0f,
                            0.5f,
                            254.5f,
                            255.0f,
                            256.0f,
                            1e30f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t n = 1 + trial % 16;
    float x[16], y[16], d[16] = {};
    for (int32_t i = 0; i < n; ++i) {
      // Whole levels, so that repeated X values are common.
      x[i] = trial % 2 ? std::floor(level(random) / 16.0f) * 16.0f : level(random);
      y[i] = level(random);
    }
    std::sort(x, x + n);
    ASSERT_TRUE(HXFilter::pointsAscend(x, n));
    CurveCorrectorFilterRenderer::BuildSecondDerivatives(x, y, n, d);
    std::vector<float> inputs(std::begin(specials), std::end(specials));
    for (int32_t i = 0; i < n; ++i) {
      inputs.push_back(x[i]);
      inputs.push_back(std::nextafter(x[i], -1e30f));
      inputs.push_back(std::nextafter(x[i], 1e30f));
      if (i + 1 < n)
        inputs.push_back((x[i] + x[i + 1]) / 2.0f);
    }
    for (int i = 0; i < 20; ++i)
      inputs.push_back(level(random));
    for (float v : inputs) {
      float bisected = -7.0f, counted = -7.0f;
      const bool found = HXFilter::interpolateSpline<PointOrder::Any>(x, y, d, n, v, &bisected);
      ASSERT_EQ(HXFilter::interpolateSpline<PointOrder::Ascending>(x, y, d, n, v, &counted), found)
          << n << " points, at " << v;
      const float plain = HXFilter::evaluateCurve<PointOrder::Any>(x, y, d, n, v);
      const float fast = HXFilter::evaluateCurve<PointOrder::Ascending>(x, y, d, n, v);
      ASSERT_EQ(std::memcmp(&bisected, &counted, sizeof(float)), 0) << n << " points, at " << v;
      ASSERT_EQ(std::memcmp(&plain, &fast, sizeof(float)), 0) << n << " points, at " << v;
    }
  }
}

TEST(AscendingPoints, DescentOrNaNIsNoAscent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> x;
    bool ascends;
  } cases[] = {{{}, true},
               {{5}, true},
               {{0, 0, 0}, true},
               {{0, 10, 10, 255}, true},
               {{10, 0, 255}, false},
               {{0, 255, 254}, false},
               {{0, nan, 255}, false},
               {{nan}, true}};
  for (const auto &c : cases)
    EXPECT_EQ(HXFilter::pointsAscend(c.x.data(), static_cast<int32_t>(c.x.size())), c.ascends)
        << c.x.size() << " points";
}

} // namespace
