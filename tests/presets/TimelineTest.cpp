// Timelines: the values at and between keyframes, frames turned into times by the file's rate
// or the video's, malformed files refused, and look paths taken relative to the timeline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "presets/Timeline.h"

#include "tests/presets/EffectParameters.h"

namespace {

using testing::HasSubstr;

using presetstest::effectParameters;

std::map<std::string, double> bySymbol(const std::vector<presets::Assignment> &values) {
  std::map<std::string, double> out;
  for (const auto &param : effectParameters())
    for (const auto &assignment : values)
      if (assignment.index == param.index)
        out[param.symbol] = assignment.value;
  return out;
}

presets::Timeline parse(const std::string &text) {
  return presets::readTimeline(text, "t.json", ".", effectParameters());
}

// Keyframe 1 (t=1, linear): master curve with 3 points, split at 20 %, luma view, red curve
// at its default. Keyframe 2 (t=3, smooth): master's middle point higher, split at 60 %,
// composite view, a red curve of another point count. Keyframe 3 (t=5, hold) and 4 (t=6).
const char *const kTimeline = R"({
  "version": 1,
  "keyframes": [
    {"time": 1, "look": {"curves": {"master": [[0, 0], [128, 100], [255, 255]]},
                         "splitView": {"percent": 20}, "output": "Luma"}},
    {"time": 3, "interpolation": "smooth",
     "look": {"curves": {"master": [[0, 10], [128, 200], [255, 255]],
                         "red": [[0, 30], [100, 120], [200, 180], [255, 240]]},
              "splitView": {"percent": 60}}},
    {"time": 5, "interpolation": "hold", "look": {"splitView": {"percent": 100}}},
    {"time": 6, "look": {"splitView": {"percent": 0}}}
  ]})";

TEST(Timeline, ValuesAtAndBetweenKeyframes) {
  const presets::Timeline timeline = parse(kTimeline);
  auto defaultOf = [](const std::string &symbol) {
    for (const auto &p : effectParameters())
      if (p.symbol == symbol)
        return p.defaultValue;
    return -1.0;
  };
  const double redY2 = defaultOf("RED_POINT2_Y");
  const double masterY2 = defaultOf("MASTER_POINT2_Y");
  const double smooth = 0.25 * 0.25 * (3 - 2 * 0.25); // a quarter of the way, eased
  struct Case {
    double time;
    double percent;
    double viewMode;
    double masterY2;
    double masterY1;
    double redY2;
  };
  // Each keyframe's look is whole: what it leaves out is at the default (keyframes 3, 4).
  const Case cases[] = {
      {0, 20, 2, 100, 0, redY2},                // before the first keyframe: its look holds
      {1, 20, 2, 100, 0, redY2},                // on a keyframe: exactly its look
      {2, 40, 2, 150, 5, redY2},                // halfway, linear; popup holds; red's count differs
      {2.5, 50, 2, 175, 7.5, redY2},            // three quarters
      {3, 60, 1, 200, 10, 120},                 // the next keyframe reached
      {3.5, 60 + 40 * smooth, 1, 200, 10, 120}, // smooth: eased; curves' counts differ: held
      {5, 100, 1, masterY2, 0, redY2},
      {5.9, 100, 1, masterY2, 0, redY2}, // hold: no blending into the next keyframe
      {6, 0, 1, masterY2, 0, redY2},
      {60, 0, 1, masterY2, 0, redY2}, // after the last keyframe: its look holds
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.time));
    auto values = bySymbol(timeline.valuesAt(c.time));
    EXPECT_DOUBLE_EQ(values["SPLIT_VIEW_PERCENT"], c.percent);
    EXPECT_EQ(values["VIEW_MODE"], c.viewMode);
    EXPECT_DOUBLE_EQ(values["MASTER_POINT2_Y"], c.masterY2);
    EXPECT_DOUBLE_EQ(values["MASTER_POINT1_Y"], c.masterY1);
    EXPECT_DOUBLE_EQ(values["RED_POINT2_Y"], c.redY2);
  }
  // Every parameter that carries a value is given, so a timeline sets the whole look.
  size_t withValue = 0;
  for (const auto &p : effectParameters())
    withValue += p.hasValue() ? 1 : 0;
  EXPECT_EQ(timeline.valuesAt(2).size(), withValue);
}

TEST(Timeline, FramesConvertWithTheRateGivenOrTheVideos) {
  const char *byFrame = R"({"keyframes": [
      {"frame": 0, "look": {"splitView": {"percent": 0}}},
      {"frame": 50, "look": {"splitView": {"percent": 100}}}]})";
  const presets::Timeline timeline = parse(byFrame);
  EXPECT_THAT([&] { timeline.valuesAt(1); },
              testing::ThrowsMessage<presets::Error>(HasSubstr("give \"frameRate\"")));
  EXPECT_DOUBLE_EQ(bySymbol(timeline.valuesAt(1, 25))["SPLIT_VIEW_PERCENT"], 50);
  // The file's own rate wins over the video's.
  const presets::Timeline rated = parse(R"({"frameRate": 50, "keyframes": [
      {"frame": 0, "look": {"splitView": {"percent": 0}}},
      {"frame": 50, "look": {"splitView": {"percent": 100}}}]})");
  EXPECT_DOUBLE_EQ(bySymbol(rated.valuesAt(0.5, 25))["SPLIT_VIEW_PERCENT"], 50);
}

TEST(Timeline, RefusesMalformedFiles) {
  const std::pair<const char *, const char *> cases[] = {
      {R"([])", "expected a JSON object"},
      {R"({"keyframes": []})", "at least one keyframe"},
      {R"({"frames": []})", "\"frames\": unknown key"},
      {R"({"version": 2, "keyframes": [{"time": 0, "look": {}}]})", "\"version\": expected 1"},
      {R"({"keyframes": [{"look": {}}]})", "keyframe 1: expected either \"time\""},
      {R"({"keyframes": [{"time": 0, "frame": 0, "look": {}}]})", "either \"time\""},
      {R"({"keyframes": [{"time": -1, "look": {}}]})", "\"time\": expected seconds from 0"},
      {R"({"keyframes": [{"frame": 1.5, "look": {}}]})", "a whole frame number"},
      {R"({"keyframes": [{"time": 0}]})", "keyframe 1: no \"look\""},
      {R"({"keyframes": [{"time": 0, "look": 3}]})", "expected a preset path or an object"},
      {R"({"keyframes": [{"time": 0, "look": {}, "interpolation": "cubic"}]})",
       "expected hold, linear or smooth, found \"cubic\""},
      {R"({"keyframes": [{"time": 0, "look": {}}, {"time": 0, "look": {}}]})",
       "keyframe 2: \"time\" 0 does not come after the previous keyframe's 0"},
      {R"({"keyframes": [{"time": 0, "look": {}}, {"frame": 3, "look": {}}]})",
       "keyframe 2: \"frame\" where keyframe 1 gives \"time\""},
      {R"({"keyframes": [{"time": 0, "look": {"curvs": {}}}]})",
       "t.json: keyframe 1 look: \"curvs\": unknown key"},
      {R"({"keyframes": [{"time": 0, "look": "missing.json"}]})", "missing.json: cannot open"},
      {R"({"keyframes": [{"time": 0, "look": {}, "when": 1}]})", "\"when\": unknown key"},
  };
  for (const auto &c : cases) {
    const auto &text = c.first;
    SCOPED_TRACE(text);
    EXPECT_THAT([&] { parse(text); }, testing::ThrowsMessage<presets::Error>(HasSubstr(c.second)));
  }
}

TEST(Timeline, LookPathsAreRelativeToTheTimeline) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("timeline-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "looks");
  std::ofstream(folder / "looks" / "a.json") << R"({"splitView": {"percent": 30}})";
  std::ofstream(folder / "t.json") << R"({"keyframes": [{"time": 0, "look": "looks/a.json"}]})";
  const presets::Timeline timeline =
      presets::readTimelineFile((folder / "t.json").string(), effectParameters());
  EXPECT_DOUBLE_EQ(bySymbol(timeline.valuesAt(0))["SPLIT_VIEW_PERCENT"], 30);
  // A look by name comes from the look folders, not from beside the timeline.
  std::filesystem::create_directories(folder / "shipped");
  std::ofstream(folder / "shipped" / "wide.json") << R"({"splitView": {"percent": 80}})";
  std::ofstream(folder / "named.json") << R"({"keyframes": [{"time": 0, "look": "wide"}]})";
  const presets::Timeline named = presets::readTimelineFile(
      (folder / "named.json").string(), effectParameters(), {(folder / "shipped").string()});
  EXPECT_DOUBLE_EQ(bySymbol(named.valuesAt(0))["SPLIT_VIEW_PERCENT"], 80);
  EXPECT_THAT(
      [&] { presets::readTimelineFile((folder / "named.json").string(), effectParameters()); },
      testing::ThrowsMessage<presets::Error>(HasSubstr("keyframe 1: no look named \"wide\"")));
  EXPECT_TRUE(presets::isTimelineText(std::vector<uint8_t>{'{', '"', 'k', 'e', 'y', 'f', 'r', 'a',
                                                           'm', 'e', 's', '"', ':', '1', '}'}));
  EXPECT_FALSE(presets::isTimelineText(std::vector<uint8_t>{'{', '}'}));
  std::filesystem::remove_all(folder);
}

} // namespace
