// GIMP Curves presets: every layout GIMP writes, free-hand curves fitted with the deviation
// reported, and malformed files refused naming the line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "presets/Presets.h"

#include "tests/presets/EffectParameters.h"

namespace {

using presets::CurvePoint;
using testing::HasSubstr;

using presetstest::effectParameters;

// The points a curve gets from the assignments (trailing empty slots dropped).
std::vector<CurvePoint> pointsOf(const std::vector<presets::Assignment> &assignments,
                                 presets::Curve curve) {
  // Keyed by parameter index; if an index is assigned twice, the later value wins.
  std::map<int, double> values;
  for (const auto &a : assignments)
    values[a.index] = a.value;
  std::array<CurvePoint, presets::kPointsPerCurve> slots{};
  // Tells a curve the file never mentions from one whose points are all zero, since the slots look
  // the same in both cases.
  bool assigned = false;
  for (int p = 0; p < presets::kPointsPerCurve; ++p) {
    const int x = presets::curvePointIndex(curve, p, false, effectParameters());
    const int y = presets::curvePointIndex(curve, p, true, effectParameters());
    // Must come before the next line: values[x] inserts a zero for a missing index, after which
    // count(x) would report every curve as assigned.
    assigned = assigned || values.count(x);
    slots[size_t(p)] = {values[x], values[y]};
  }
  // The pair (-1, -1) stands for "no assignment". It equals the unset list of the layout test and
  // lies outside the curves' 0 to 255 range, so it can't be mistaken for a real point.
  return assigned ? presets::activePoints(slots) : std::vector<CurvePoint>{{-1, -1}};
}

// Writes a (samples ...) setting with f taken at count even steps from 0 to 1. With count 3 and
// the identity it reads "(samples 3 0.000000 0.500000 1.000000)". The count must be at least 2, as
// 1 would divide zero by zero; to_string rounds to six decimals.
std::string samples(int count, double (*f)(double)) {
  std::string text = "(samples ";
  text += std::to_string(count);
  for (int i = 0; i < count; ++i) {
    text += ' ';
    text += std::to_string(f(i / double(count - 1)));
  }
  text += ')';
  return text;
}

// Runs one look through each layout and compares the master and red curves only. The settings
// layouts hold coordinates from 0 to 1, which come back times 255: 0.6 becomes 153.
TEST(GimpCurves, ReadsEveryLayoutGimpWrites) {
  // Deliberately at odds with the points of the first case, whose middle point (0.5, 0.6) is off
  // this line: the expected result shows that a smooth curve is read from its points, not its
  // samples.
  const std::string identity = samples(256, [](double x) { return x; });
  struct Case {
    const char *name;
    std::string text;
    std::vector<CurvePoint> master, red;
  };
  const std::vector<CurvePoint> unset = {{-1, -1}}; // the file says nothing of that curve
  // Pairs of -1 are unused slots and must vanish wherever they stand, also between used ones: 0.25
  // 0.5 in the 2.8 case becomes the second point, (63.75, 127.5). The old file already counts from
  // 0 to 255, so its 64 96 comes through unscaled; its first line is the master curve and its
  // second the red.
  const Case cases[] = {
      {"2.10 settings, alpha ignored",
       "# GIMP curves tool settings\n\n(time 0)\n(linear no)\n(channel value)\n(curve\n"
       "    (curve-type smooth)\n    (n-points 3)\n    (points 6 0 0 0.5 0.6 1 1)\n"
       "    (point-types 3 smooth smooth smooth)\n    (n-samples 256)\n    " +
           identity +
           ")\n(channel red)\n(curve (curve-type smooth) (points 4 0 0.1 1 0.9))\n"
           "(channel alpha)\n(curve (curve-type smooth) (points 4 0 0.5 1 0.5))\n",
       {{0, 0}, {127.5, 153}, {255, 255}},
       {{0, 25.5}, {255, 229.5}}},
      {"2.8 settings: 17 points, unused ones at -1",
       "# GIMP curves tool settings\n(time 0)\n(channel value)\n(curve (curve-type smooth)"
       " (n-points 17) (points 34 0 0 -1 -1 -1 -1 0.25 0.5 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"
       " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 1 1))\n",
       {{0, 0}, {63.75, 127.5}, {255, 255}},
       unset},
      {"a named entry of GIMP's own preset list",
       "(GimpCurvesConfig \"Lift\"\n    (time 0)\n    (channel red)\n"
       "    (curve (curve-type smooth) (points 4 0 0.2 1 1)))\n",
       unset,
       {{0, 51}, {255, 255}}},
      {"the old curves file",
       "# GIMP Curves File\n"
       "0 0 -1 -1 64 96 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 255 255\n"
       "0 10 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 -1 255 245\n"
       "0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 255 255\n"
       "0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 255 255\n"
       "0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 255 255\n",
       {{0, 0}, {64, 96}, {255, 255}},
       {{0, 10}, {255, 245}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notes;
    const auto assignments =
        presets::readGimpCurves(c.text, "look.curves", effectParameters(), &notes);
    const auto master = pointsOf(assignments, presets::Curve::Master);
    const auto red = pointsOf(assignments, presets::Curve::Red);
    // Has to be an ASSERT: the loop indexes c.master by the size of master, and a longer result
    // would read past its end. A failure leaves the whole test, so later cases don't run.
    ASSERT_EQ(master.size(), c.master.size());
    for (size_t i = 0; i < master.size(); ++i) {
      EXPECT_NEAR(master[i].x, c.master[i].x, 1e-9);
      EXPECT_NEAR(master[i].y, c.master[i].y, 1e-9);
    }
    ASSERT_EQ(red.size(), c.red.size());
    for (size_t i = 0; i < red.size(); ++i) {
      EXPECT_NEAR(red[i].x, c.red[i].x, 1e-9);
      EXPECT_NEAR(red[i].y, c.red[i].y, 1e-9);
    }
    // Points taken over as they are leave nothing to report, and the ignored alpha curve isn't
    // reported either.
    EXPECT_TRUE(notes.empty());
  }
}

// Takes the other way through the reader: with no points given, they have to be fitted to the
// samples, and the note is how the caller learns of the loss.
TEST(GimpCurves, FreeHandCurvesAreFittedAndTheDeviationReported) {
  // A gamma curve drawn by hand: 256 samples, no points.
  std::string text = "# GIMP curves tool settings\n(channel green)\n(curve (curve-type free)"
                     " (n-points 0) (points 0) (n-samples 256) ";
  // The power 0.6 rises very steeply at zero: the first step, 1/255, already reaches about 0.036,
  // some 9 of 255. A curve with so few points can't follow that exactly.
  text += samples(256, [](double x) { return std::pow(x, 0.6); });
  text += ")\n";
  std::vector<std::string> notes;
  const auto assignments =
      presets::readGimpCurves(text, "drawn.curves", effectParameters(), &notes);
  const auto green = pointsOf(assignments, presets::Curve::Green);
  // A curve has 16 points at most. The lower bound also rules out pointsOf's one-element answer
  // for a curve that was never assigned.
  EXPECT_LE(green.size(), 16u);
  EXPECT_GE(green.size(), 4u);
  // The fit must keep both ends of the range, so that the curve covers every input from 0 to 255.
  EXPECT_EQ(green.front().x, 0);
  EXPECT_EQ(green.back().x, 255);
  // An ASSERT, as notes[0] is read right after and doesn't exist in an empty list.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_THAT(notes[0], HasSubstr("drawn.curves: the free-hand green curve was fitted to " +
                                  std::to_string(green.size()) + " points; largest deviation "));
  // The deviation is said in the note; a steep start keeps it above zero, the fit below 2.
  const double deviation = std::stod(notes[0].substr(notes[0].find("deviation ") + 10));
  EXPECT_GT(deviation, 0);
  EXPECT_LT(deviation, 2);
}

// Each text has one fault, and the message must name the file, the line counted from 1 and the
// fault.
TEST(GimpCurves, MalformedFilesAreRefusedNamingTheLine) {
  const std::pair<std::string, const char *> cases[] = {
      {"(channel value)\n(curve (curve-type smooth)\n (points 4 0 0 1 1)\n",
       "line 4: the (curve ...) that starts on line 2 is not closed"},
      {"(channel value)\n(curve (curve-type smooth) (points 4 0 0 1 x))",
       "line 2: expected a point coordinate, found \"x\""},
      {"(channel value)\n(curve (points 6 0 0 1 1))",
       "line 2: (points ...) says 6 values but holds 4"},
      {"(channel value)\n(curve (points 3 0 0 1))", "line 2: (points ...) holds an odd count"},
      {"(channel value)\n\n(curve (points 4 0 0 1.5 1))",
       "line 3: point (1.5, 1): expected coordinates from 0 to 1"},
      {"(channel luminance)\n(curve (points 4 0 0 1 1))", "line 2: unknown channel \"luminance\""},
      {"(curve (points 4 0 0 1 1))", "line 1: a (curve ...) before any (channel NAME)"},
      {"(channel red)\n(curve (curve-type spline))",
       "line 2: expected curve-type smooth or free, found \"spline\""},
      {"(channel red)\n(curve (curve-type free) (points 0))",
       "line 2: the free-hand red curve has no (samples ...)"},
      {"(channel red)\n(curve (samples 2 0 7))", "line 2: sample 7: expected values from 0 to 1"},
      {"(time 0)\n", "line 1: no (curve ...) in the file"},
      {"time 0\n", "line 1: expected '(' to open a setting, found \"time\""},
      {"(channel \"red\n", "line 1: a quoted text is not closed"},
      {"# GIMP Curves File\n0 0 255 255\n", "line 2: expected 17 x y pairs, found 2"},
      {"# GIMP Curves File\n0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
       "-1 -1 -1 -1 -1 -1 -1 -1 300 255\n",
       "line 2: point (300, 255): expected coordinates from 0 to 255"},
  };
  for (const auto &c : cases) {
    // Named references instead of a structured binding, which a lambda such as the one below can't
    // capture before C++20.
    const std::string &text = c.first, &message = c.second;
    SCOPED_TRACE(text);
    // ThrowsMessage calls what it is given, hence the lambda around the read. An exception of a
    // type other than presets::Error fails the case, whatever its text.
    EXPECT_THAT(
        [&] { presets::readGimpCurves(text, "bad.curves", effectParameters()); },
        testing::ThrowsMessage<presets::Error>(HasSubstr(std::string("bad.curves: ") + message)));
  }
}

} // namespace
