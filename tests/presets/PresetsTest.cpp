// The preset library's readers on their own: --set items and lists, curves set by their points,
// JSON presets and .acv curve files, and look files chosen by extension and read up to a size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "presets/Presets.h"

namespace {

using presets::Assignment;
using presets::Curve;
using presets::CurvePoint;
using testing::HasSubstr;

// The parameter list as the effect defines it, cut down to what these tests touch: the
// identifiers differ from the indices where they do in the real list.
presets::Parameters makeParameters() {
  // The list is built by hand in index order. Each entry carries both an index, which assignments
  // use, and an identifier, which a bare number in an item or a JSON key refers to. Tests that mix
  // up the two only notice because some entries below have different values for them.
  presets::Parameters params;
  // Bounds default to 0 and choices to none, which suits group entries that carry no value.
  // Strings and choices are taken by value and moved on, so the call sites can pass literals.
  auto add = [&](int index, int identifier, int type, std::string symbol, double min = 0,
                 double max = 0, std::vector<std::string> choices = {}) {
    hostkit::ParameterInfo p;
    p.index = index;
    p.identifier = identifier;
    p.type = type;
    p.symbol = std::move(symbol);
    p.minimum = min;
    p.maximum = max;
    p.choices = std::move(choices);
    params.push_back(std::move(p));
  };
  add(1, 1, kParamTypePopup, "VIEW_MODE", 1, 2, {"Composite", "Luma"});
  add(2, 2, kParamTypeCheckbox, "SHOW_SPLIT_VIEW", 0, 1);
  add(3, 3, kParamTypePopup, "SPLIT_VIEW_LAYOUT", 1, 2, {"Horizontal", "Vertical"});
  add(4, 4, kParamTypeFloatSlider, "SPLIT_VIEW_PERCENT", 0, 100);
  add(5, 5, kParamTypeGroupStart, "CHANNEL_GROUP_START");
  const char *curves[] = {"MASTER", "RED", "GREEN", "BLUE"};
  // Four curves of 16 points with two coordinates take 128 consecutive indices. MASTER_POINT1_X is
  // 6 and BLUE_POINT16_Y is 6 + 32 * 3 + 2 * 15 + 1 = 133, which is the parameter that the item
  // "133=7" sets. pointIndex repeats this formula, so the two must change together.
  for (int c = 0; c < 4; ++c)
    for (int n = 1; n <= 16; ++n)
      for (int y = 0; y < 2; ++y) {
        const int index = 6 + 32 * c + 2 * (n - 1) + y;
        add(index, index, kParamTypeFloatSlider,
            std::string(curves[c]) + "_POINT" + std::to_string(n) + (y ? "_Y" : "_X"), 0, 255);
      }
  // From here on index and identifier part ways. The number 137 is the index of SHOW_MASK and also
  // the identifier of CENTER_GROUP_START below, so a lookup by the wrong one finds a real but
  // different parameter instead of nothing.
  add(137, 169, kParamTypeCheckbox, "SHOW_MASK", 0, 1);
  add(138, 137, kParamTypeGroupStart, "CENTER_GROUP_START");
  add(142, 141, kParamTypeFloatSlider, "HUE_OFFSET", 0, 1);
  add(143, 142, kParamTypeFloatSlider, "HUE_START_THRESHOLD", 0, 100);
  add(144, 143, kParamTypeFloatSlider, "HUE_START_SOFTNESS", 0, 100);
  add(145, 144, kParamTypeFloatSlider, "HUE_END_THRESHOLD", 0, 100);
  add(146, 145, kParamTypeFloatSlider, "HUE_END_SOFTNESS", 0, 100);
  add(151, 150, kParamTypeFloatSlider, "SATURATION_START_THRESHOLD", 0, 100);
  add(159, 158, kParamTypeFloatSlider, "LUMA_START_THRESHOLD", 0, 100);
  add(162, 161, kParamTypeFloatSlider, "LUMA_END_SOFTNESS", 0, 100);
  add(165, 164, kParamTypeFloatSlider, "SOFTEN", 0, 50);
  add(166, 165, kParamTypeFloatSlider, "EDGE_THINNING", -100, 100);
  // Popup values count from 1, so the range 1 to 3 matches the three choices and "Invert Mask" is
  // 3. Two choices begin with the same word, which lets the refusal cases check that a shared
  // prefix does not select one.
  add(167, 170, kParamTypePopup, "INVERT", 1, 3, {"None", "Invert Limit Color", "Invert Mask"});
  return params;
}

const presets::Parameters &parameters() {
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned reference stays valid and the tests share one constant list.
  static const presets::Parameters params = makeParameters();
  return params;
}

// Slots count from 0 here while the symbols count from 1: curve 2, slot 1 with y set gives 6 + 64
// + 2 + 1 = 73, which is GREEN_POINT2_Y.
int pointIndex(int curve, int slot, bool y) {
  return 6 + 32 * curve + 2 * slot + (y ? 1 : 0);
}

// Values by index after applying assignments in order, as a host would hold them.
std::map<int, double> valuesOf(const std::vector<Assignment> &assignments) {
  std::map<int, double> values;
  // A later assignment to the same index overwrites an earlier one, so the order of the list
  // decides the result. An index that was never assigned has no entry: at() then throws, and
  // count() gives 0, which is how tests show that a parameter was left alone.
  for (const auto &a : assignments)
    values[a.index] = a.value;
  return values;
}

// One accepted item with the parameter index, not the identifier, and the value it must turn into.
struct GoodItem {
  const char *item;
  int index;
  double value;
};

class SetItemAccepted : public testing::TestWithParam<GoodItem> {};

TEST_P(SetItemAccepted, GivesIndexAndValue) {
  const auto &c = GetParam();
  EXPECT_EQ(presets::parseSetItem(c.item, parameters()), (Assignment{c.index, c.value}));
}

// The cases cover names and choices in any letter case, both separators, blanks around the value,
// and choices given by name or by number from 1. "MASTER_POINT2_X=1e2" shows that exponents are
// read: the index is 6 + 2 * 1 = 8 and the value 100.
INSTANTIATE_TEST_SUITE_P(
    Items, SetItemAccepted,
    testing::Values(GoodItem{"VIEW_MODE=Luma", 1, 2}, GoodItem{"view_mode=luma", 1, 2},
                    GoodItem{"VIEW_MODE=2", 1, 2}, GoodItem{"VIEW_MODE:Composite", 1, 1},
                    GoodItem{"INVERT=Invert Mask", 167, 3}, GoodItem{"INVERT = 2 ", 167, 2},
                    // A bare number is an identifier: 170 is INVERT, 169 SHOW_MASK.
                    GoodItem{"170=Invert Limit Color", 167, 2}, GoodItem{"169:on", 137, 1},
                    GoodItem{"SHOW_MASK=true", 137, 1}, GoodItem{"SHOW_MASK=OFF", 137, 0},
                    GoodItem{"SHOW_MASK=0", 137, 0}, GoodItem{"SPLIT_VIEW_PERCENT=25.5", 4, 25.5},
                    GoodItem{"SPLIT_VIEW_PERCENT:100", 4, 100},
                    GoodItem{"EDGE_THINNING=-100", 166, -100},
                    GoodItem{"MASTER_POINT2_X=1e2", 8, 100}, GoodItem{"133=7", 133, 7}));

// One refused item with a part of the message it must cause. A part is enough, so wording around
// it can change without touching the table.
struct BadItem {
  const char *item;
  const char *message;
};

class SetItemRefused : public testing::TestWithParam<BadItem> {};

TEST_P(SetItemRefused, NamesWhatWasWrong) {
  const auto &c = GetParam();
  try {
    presets::parseSetItem(c.item, parameters());
    // Reached when no exception came. FAIL records a fatal failure without throwing, so the
    // handler below does not see it. An exception of another type passes the handler by and is
    // reported by the test framework as a failure.
    FAIL() << c.item << " was accepted";
  } catch (const presets::Error &e) {
    EXPECT_THAT(e.what(), HasSubstr(c.message));
  }
}

// The numbers 166 and 137 tell the two numberings apart: 166 is an index (EDGE_THINNING) but
// nobody's identifier, and 137 as an identifier is a group, which takes no value. Values just past
// a bound, trailing characters as in "5x", "nan" and a fractional popup choice must be refused,
// not rounded or cut to something acceptable.
INSTANTIATE_TEST_SUITE_P(
    Items, SetItemRefused,
    testing::Values(
        BadItem{"NOPE=1", "unknown parameter \"NOPE\""},
        BadItem{"166=1", "unknown parameter identifier 166"},
        BadItem{"137=1", "CENTER_GROUP_START is a group"}, // identifier 137, not index 137
        BadItem{"VIEW_MODE", "expected NAME=VALUE or NAME:VALUE"},
        BadItem{"=3", "expected NAME=VALUE or NAME:VALUE"},
        BadItem{"SPLIT_VIEW_PERCENT=150",
                "SPLIT_VIEW_PERCENT = 150 is out of range: expected 0 to 100"},
        // The refused value is said as given, not rounded onto an accepted one.
        BadItem{"SPLIT_VIEW_PERCENT=100.0000000001",
                "SPLIT_VIEW_PERCENT = 100.0000000001 is out of range"},
        BadItem{"EDGE_THINNING=-100.5", "expected -100 to 100"},
        BadItem{"MASTER_POINT1_X=-1", "expected 0 to 255"},
        BadItem{"SPLIT_VIEW_PERCENT=abc", "expected a number from 0 to 100"},
        BadItem{"SPLIT_VIEW_PERCENT=nan", "expected a number"},
        BadItem{"SPLIT_VIEW_PERCENT=5x", "expected a number"},
        BadItem{"VIEW_MODE=3", "expected \"Composite\", \"Luma\" or a number 1 to 2"},
        BadItem{"VIEW_MODE=1.5", "out of range"},
        BadItem{"INVERT=Invert", "expected \"None\", \"Invert Limit Color\", \"Invert Mask\""},
        BadItem{"SHOW_MASK=maybe", "SHOW_MASK = \"maybe\": expected on/off, true/false or 1/0"},
        BadItem{"SHOW_MASK=2", "expected on/off, true/false or 1/0"}));

TEST(SetList, SplitsAtSemicolonsAndSkipsEmptyItems) {
  // The item between the first two semicolons is a single blank, so blank items are skipped as
  // well as empty ones. The result keeps the order of the text, with SHOW_MASK under its index
  // 137.
  const auto assignments = presets::parseSetList("VIEW_MODE=Luma; ;SHOW_MASK:on;;", parameters());
  EXPECT_EQ(assignments, (std::vector<Assignment>{{1, 2}, {137, 1}}));
  // The good first item does not save the list: one bad item makes the whole call throw, so the
  // caller receives no partial result.
  EXPECT_THROW(presets::parseSetList("VIEW_MODE=Luma;NOPE=1", parameters()), presets::Error);
}

TEST(Curve, SetsAllSixteenSlotsThePointsFirstThenZero) {
  const auto assignments =
      presets::assignCurve(Curve::Green, {{0, 10}, {128, 140}, {255, 250}}, parameters(), "t");
  // 16 slots of two coordinates make 32 assignments although three points were given. The check is
  // fatal because the lookups below would throw on missing indices.
  ASSERT_EQ(assignments.size(), 32u);
  const auto values = valuesOf(assignments);
  EXPECT_EQ(values.at(pointIndex(2, 0, false)), 0);
  EXPECT_EQ(values.at(pointIndex(2, 0, true)), 10);
  EXPECT_EQ(values.at(pointIndex(2, 1, false)), 128);
  EXPECT_EQ(values.at(pointIndex(2, 1, true)), 140);
  EXPECT_EQ(values.at(pointIndex(2, 2, false)), 255);
  EXPECT_EQ(values.at(pointIndex(2, 2, true)), 250);
  // Slots 3 to 15 must be assigned 0 explicitly. If they were merely left out, points of a longer
  // curve set earlier would survive behind the new ones.
  for (int slot = 3; slot < 16; ++slot) {
    EXPECT_EQ(values.at(pointIndex(2, slot, false)), 0);
    EXPECT_EQ(values.at(pointIndex(2, slot, true)), 0);
  }
}

TEST(Curve, RefusesTooManyPointsOutOfRangeAndOutOfOrder) {
  // The points run from 0 to 240 in steps of 15, in range and with rising X, so their number is
  // the sole reason to refuse them.
  std::vector<CurvePoint> seventeen;
  for (int i = 0; i < 17; ++i)
    seventeen.push_back({i * 15.0, i * 15.0});
  // Points are numbered from 1 in the messages. X must rise strictly: the case with X at 100 twice
  // is refused just like the one that goes from 50 back to 20. The "t" passed as the source name
  // leads the message.
  const std::pair<std::vector<CurvePoint>, const char *> cases[] = {
      {seventeen, "t: red curve has 17 points: at most 16 are allowed"},
      {{{0, 0}, {256, 255}}, "point 2 (256, 255): expected both coordinates from 0 to 255"},
      {{{0, -1}}, "point 1 (0, -1)"},
      {{{0, 0}, {100, 50}, {100, 200}},
       "point 3 (100, 200): expected X greater than the "
       "previous point's 100"},
      {{{50, 0}, {20, 50}}, "point 2 (20, 50)"},
  };
  for (const auto &[points, message] : cases) {
    try {
      presets::assignCurve(Curve::Red, points, parameters(), "t");
      // A non-fatal failure, so the remaining cases still run. The expected message serves as the
      // label of the case that was wrongly accepted.
      ADD_FAILURE() << message;
    } catch (const presets::Error &e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

TEST(Curve, ActivePointsDropOnlyTheTrailingEmptySlots) {
  // The braces set every slot to (0, 0), which is what marks a slot as empty; without them the
  // contents would be indeterminate.
  std::array<CurvePoint, 16> slots{};
  EXPECT_TRUE(presets::activePoints(slots).empty());
  slots[1] = {255, 255};
  // Slot 0 is (0, 0) too, but a used slot follows it, so it counts as a real point at the origin.
  EXPECT_EQ(presets::activePoints(slots), (std::vector<CurvePoint>{{0, 0}, {255, 255}}));
  // The last used slot decides the length: with slot 5 set, slots 0 to 5 are returned, six points,
  // including the zeros in slots 2 to 4. A Y of 0 does not make a slot empty as long as X is not
  // 0.
  slots[5] = {10, 0}; // empty slots before a used one stay points
  EXPECT_EQ(presets::activePoints(slots).size(), 6u);
}

// ---- JSON presets ----

TEST(JsonPreset, ReadsEveryKindOfKey) {
  // Two parameters are set twice on purpose. The mask is turned on by "showMask" and off by "169"
  // under "parameters", and the split is 30 and then 35. The entries under "parameters" must win,
  // and "169" must be taken as an identifier, not as an index.
  const std::string text = R"({
    "version": 1,
    "description": "warm highlights",
    "curves": { "master": [[0, 0], [128, 150], [255, 255]], "blue": [] },
    "output": "Luma",
    "showMask": true,
    "splitView": { "show": "on", "layout": "Vertical", "percent": 30 },
    "qualifier": {
      "hue": { "offset": 0.25, "startThreshold": 10, "startSoftness": 2, "endThreshold": 40,
               "endSoftness": 3 },
      "saturation": { "startThreshold": 5 },
      "luma": { "startThreshold": 20, "endSoftness": 4 },
      "soften": 12.5, "edgeThinning": -20, "invert": 3
    },
    "parameters": { "SPLIT_VIEW_PERCENT": 35, "169": false }
  })";
  const auto values = valuesOf(presets::readJsonPreset(text, "look.json", parameters()));
  // Keys are indices, so 137 is the mask, expected off. The numbers have exact binary forms, which
  // allows comparing with equality. The table names what must be there and does not object to
  // further indices; the curves are checked separately below.
  const std::map<int, double> expected = {
      {1, 2},    {137, 0}, {2, 1},   {3, 2},    {4, 35},  {142, 0.25}, {143, 10},  {144, 2},
      {145, 40}, {146, 3}, {151, 5}, {159, 20}, {162, 4}, {165, 12.5}, {166, -20}, {167, 3},
  };
  for (const auto &[index, value] : expected)
    EXPECT_EQ(values.at(index), value) << "index " << index;
  EXPECT_EQ(values.at(pointIndex(0, 1, false)), 128);
  EXPECT_EQ(values.at(pointIndex(0, 1, true)), 150);
  // The master curve has three points, so slot 3 is the first unused one and must be set to 0.
  EXPECT_EQ(values.at(pointIndex(0, 3, false)), 0);
  for (int slot = 0; slot < 16; ++slot) // an empty list clears the channel: no points
    EXPECT_EQ(values.at(pointIndex(3, slot, false)), 0);
  EXPECT_EQ(values.count(pointIndex(1, 0, false)), 0u); // red untouched
}

TEST(JsonPreset, RefusesWithTheFileAndKey) {
  // Brackets nested 100000 deep are valid JSON, so they must be stopped by the depth limit. A
  // reader that recursed once per level could run out of stack on them.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The same for objects, 40000 levels around the number 1. The lambda is called on the spot so
  // that the finished text can be const.
  const std::string deepObject = [] {
    std::string text;
    for (int i = 0; i < 40000; ++i)
      text += "{\"a\":";
    return text + "1" + std::string(40000, '}');
  }();
  // Valid JSON of the wrong kind: a checkbox given a list of 100001 numbers. The message has to
  // quote what it found, which makes this a test of how much it quotes.
  std::string longList = "{\"showMask\": [1";
  for (int i = 0; i < 100000; ++i)
    longList += ",1";
  longList += "]}";
  const std::string longKey = "{\"" + std::string(100000, 'k') + "\": 1}";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"output": "Luma",})", "look.json: not valid JSON: parse error at line 1"},
      {R"([1, 2])", "look.json: expected a JSON object at the top, found array"},
      {R"({"outptu": "Luma"})", "look.json: \"outptu\": unknown key: expected one of version, "
                                "description, curves, parameters, output, showMask"},
      {R"({"qualifier": {"hue": {"ofset": 1}}})",
       "\"qualifier.hue.ofset\": unknown key: expected one of offset, startThreshold"},
      {R"({"qualifier": {"hue": 3}})", "\"qualifier.hue\": expected an object, found number"},
      {R"({"curves": {"alpha": []}})", "\"curves.alpha\": unknown curve"},
      {R"({"curves": {"red": [[0, 0, 1]]}})", "expected points as [x, y] pairs of numbers"},
      {R"({"curves": {"red": [[0, 0], [300, 10]]}})", "red curve, point 2 (300, 10)"},
      {R"({"curves": {"red": {"x": 1}}})", "expected an array of [x, y] points"},
      {R"({"splitView": {"percent": 101}})",
       "\"splitView.percent\": SPLIT_VIEW_PERCENT = 101 is out of range: expected 0 to 100"},
      {R"({"output": "Fancy"})", "\"output\": VIEW_MODE = \"Fancy\": expected \"Composite\""},
      {R"({"output": true})", "true/false fits checkboxes only"},
      {R"({"showMask": null})", "expected a number, a text or (for checkboxes) true/false"},
      {R"({"parameters": {"NOPE": 1}})", "\"parameters.NOPE\": unknown parameter \"NOPE\""},
      {R"({"parameters": [1]})", "\"parameters\": expected an object"},
      {R"({"version": 2})", "\"version\": expected 1, found 2"},
      {R"({"description": 5})", "\"description\": expected a string"},
      // Hostile files: bounded nesting, the file named for a number no double holds, no
      // repeated key kept silently, quoted input escaped and cut short.
      {deep, "look.json: objects and arrays are nested more than 32 deep"},
      {deepObject, "look.json: objects and arrays are nested more than 32 deep"},
      {R"({"splitView": {"percent": 1e400}})", "look.json: not valid JSON: number overflow"},
      {R"({"output": "Luma", "output": "Composite"})",
       "look.json: the key \"output\" appears twice in one object"},
      {R"({"parameters": {"SOFTEN": 1, "SOFTEN": 2}})", "the key \"SOFTEN\" appears twice"},
      {R"({"out\u0000put": 1})", "look.json: \"out\\u0000put\": unknown key"},
      {longList, "\"showMask\": expected a number, a text or (for checkboxes) true/false, "
                 "found [1,1,1"},
      {longKey, "look.json: \"kkkk"},
  };
  for (const auto &[text, message] : cases) {
    try {
      presets::readJsonPreset(text, "look.json", parameters());
      ADD_FAILURE() << text.substr(0, 80) << " was accepted";
    } catch (const presets::Error &e) {
      EXPECT_THAT(e.what(), HasSubstr(message)) << text.substr(0, 80);
      // Matters for the long key and the long list, where quoting the input whole would give
      // messages of 100000 characters or more.
      EXPECT_LT(std::string(e.what()).size(), 400u) << "a message echoes the input unbounded";
    }
  }
}

// ---- .acv curve files ----

std::vector<uint8_t> acvBytes(const std::vector<std::vector<std::pair<int, int>>> &curves,
                              int version = 4) {
  // Builds a file as a run of 16-bit words: the version, the number of curves, then for each curve
  // its number of points and the points. One curve of two points takes 2 + 2 + 2 + 2 * 4 = 14
  // bytes.
  std::vector<uint8_t> bytes;
  // High byte first: 300 becomes the bytes 1 and 44. Writing the bytes one by one keeps the result
  // independent of the processor's byte order.
  auto word = [&](int w) {
    bytes.push_back(uint8_t(w >> 8));
    bytes.push_back(uint8_t(w & 0xff));
  };
  word(version);
  word(int(curves.size()));
  for (const auto &curve : curves) {
    word(int(curve.size()));
    // Each pair is stored output first, the reverse of the (X, Y) order of curve points. The test
    // data follow the file's order.
    for (const auto &[output, input] : curve) {
      word(output);
      word(input);
    }
  }
  return bytes;
}

TEST(CurveFile, ReadsOutputInputPairsOfTheFirstFourCurves) {
  const auto bytes = acvBytes({{{0, 0}, {140, 128}, {255, 255}}, // master: (output, input)
                               {{20, 0}, {255, 255}},
                               {{0, 0}, {255, 255}},
                               {{0, 10}, {250, 255}},
                               {{255, 0}, {0, 255}}}); // a fifth curve is ignored
  const auto assignments = presets::readCurveFile(bytes, "look.acv", parameters());
  // Four curves of 16 slots with two coordinates, 128 assignments; reading the fifth curve as well
  // would give 160.
  EXPECT_EQ(assignments.size(), 4u * 32u);
  const auto values = valuesOf(assignments);
  // The stored pair (140, 128) must come out swapped, with X 128 and Y 140. The pairs checked here
  // have unequal halves, so a reader that forgot to swap would fail.
  EXPECT_EQ(values.at(pointIndex(0, 1, false)), 128);
  EXPECT_EQ(values.at(pointIndex(0, 1, true)), 140);
  EXPECT_EQ(values.at(pointIndex(1, 0, true)), 20);
  EXPECT_EQ(values.at(pointIndex(3, 0, false)), 10);
  EXPECT_EQ(values.at(pointIndex(3, 1, true)), 250);
  EXPECT_EQ(values.at(pointIndex(0, 3, false)), 0);
}

TEST(CurveFile, FewerThanFourCurvesLeaveTheOthersAlone) {
  const auto values =
      valuesOf(presets::readCurveFile(acvBytes({{{0, 0}, {255, 255}}}), "m.acv", parameters()));
  // One curve in the file gives the 32 assignments of the master curve and nothing for red, green
  // and blue, so those keep whatever they had.
  EXPECT_EQ(values.size(), 32u);
  EXPECT_EQ(values.count(pointIndex(1, 0, false)), 0u);
}

TEST(CurveFile, RefusesCorruptFiles) {
  std::vector<std::pair<int, int>> seventeen;
  for (int i = 0; i < 17; ++i)
    seventeen.push_back({i * 15, i * 15});
  auto truncated = acvBytes({{{0, 0}, {255, 255}}});
  // Leaves 13 of 14 bytes, cutting the last word of the last point in half. The message reports
  // 13, the place where the data end.
  truncated.pop_back();
  // A lone byte where a word is due counts as the end of the file, as in the three-byte case.
  // Refused points are shown as X, Y, so the stored pair (300, 255) is reported as (255, 300), and
  // the order check looks at the inputs, 200 and then 100.
  const std::pair<std::vector<uint8_t>, const char *> cases[] = {
      {{}, "look.acv: not a valid .acv curve file: it ends at byte 0 where the version"},
      {{0, 4, 0}, "ends at byte 3 where the number of curves was expected"},
      {acvBytes({}), "it holds no curves"},
      {truncated, "ends at byte 13 where a point of the master curve was expected"},
      {acvBytes({{{0, 0}}, seventeen}), "look.acv: the red curve has 17 points: at most 16"},
      {acvBytes({{{0, 0}, {300, 255}}}), "master curve, point 2 (255, 300)"},
      {acvBytes({{{0, 200}, {255, 100}}}), "expected X greater than the previous point's 200"},
  };
  for (const auto &[bytes, message] : cases) {
    try {
      presets::readCurveFile(bytes, "look.acv", parameters());
      ADD_FAILURE() << message;
    } catch (const presets::Error &e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

// ---- Files ----

class PresetFile : public testing::Test {
protected:
  // The process id in the name keeps test programs that run at the same time out of each other's
  // folder.
  std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("presets_test_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  // Runs after a failed assertion too, so nothing is left behind. remove_all deletes a symbolic
  // link itself and does not follow it to its target.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &bytes) {
    const auto path = (dir / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(PresetFile, ChoosesTheReaderByExtension) {
  const auto acv = acvBytes({{{0, 0}, {255, 255}}});
  const auto json = write("Look.JSON", R"({"output": "Luma"})");
  // The string is built from iterators because the bytes contain zeros; building it from a C
  // string would stop at the first one. Both names here use capitals in the extension, which must
  // not matter.
  const auto curves = write("look.ACV", std::string(acv.begin(), acv.end()));
  EXPECT_EQ(presets::readPresetFile(json, parameters()), (std::vector<Assignment>{{1, 2}}));
  EXPECT_EQ(presets::readPresetFile(curves, parameters()).size(), 32u);
}

TEST_F(PresetFile, RefusesMissingUnknownAndIrregularFiles) {
  // A FIFO would block an open that waits for a writer, /dev/zero never ends, a sparse file
  // claims more than any preset holds: each is refused at once.
  const auto fifo = (dir / "fifo.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = (dir / "zero.json").string();
  // The link gives the device a .json name, so the refusal comes from the kind of file it leads to
  // and not from the extension.
  std::filesystem::create_symlink("/dev/zero", zero);
  const auto huge = write("huge.json", "{}");
  // One byte over the limit, which the expected message states as 16 MiB. The file still begins
  // with valid JSON, so its size is the reason to refuse it.
  std::filesystem::resize_file(huge, presets::kMaxLookFileBytes + 1);
  const auto folder = (dir / "folder.acv").string();
  std::filesystem::create_directory(folder);
  const std::pair<std::string, const char *> cases[] = {
      {(dir / "missing.json").string(), "missing.json: cannot open the preset file: No such file"},
      {write("look.txt", "{}"), "look.txt: unknown preset type \".txt\": expected a .json"},
      {write("noextension", "{}"), "unknown preset type \"\""},
      {fifo, "fifo.json: cannot read the preset file: it is a FIFO, not a regular file"},
      {zero, "zero.json: cannot read the preset file: it is a character device"},
      {huge, "huge.json: cannot read the preset file: it is larger than 16 MiB"},
      {folder, "folder.acv: cannot read the preset file: it is a directory"},
  };
  for (const auto &[path, message] : cases) {
    try {
      presets::readPresetFile(path, parameters());
      ADD_FAILURE() << path;
    } catch (const presets::Error &e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

TEST_F(PresetFile, ReadsUpToTheLimitAndNoFurther) {
  // Blanks are not valid JSON, yet the read succeeds: readLookFile returns the bytes without
  // parsing them.
  const auto path = write("sized.json", std::string(100, ' '));
  // The limit is inclusive: 100 bytes pass a limit of 100 and are refused at 99. The second
  // argument is the word the message uses for the file.
  EXPECT_EQ(presets::readLookFile(path, "timeline", 100).size(), 100u);
  EXPECT_THAT([&] { presets::readLookFile(path, "timeline", 99); },
              testing::ThrowsMessage<presets::Error>(
                  HasSubstr("sized.json: cannot read the timeline: it is larger than 99 bytes")));
}

} // namespace
