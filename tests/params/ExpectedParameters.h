// The parameter set as the effect must declare it, written out for the tests independently of
// the effect's own table: every non-curve parameter by hand, the 128 curve points by their rule.
#pragma once

#include <string>
#include <vector>

#include "interface/HostInterface.h"

namespace expected_parameters {

// Rows of the table are brace lists filled by position, so the order of these fields is part of
// the data: moving or inserting one shifts the values of each row below and of the curve points
// built in all().
struct Parameter {
  // Counts from 1 without gaps up to 169, so a parameter sits at position index - 1 of the
  // finished list.
  int index;
  // Equal to the index up to 136, then on its own course: SHOW_MASK at index 137 has identifier
  // 169, which leaves its followers one behind (138 has 137), and INVERT at index 167 has 170.
  // Identifier 166 belongs to no row, so never derive one number from the other past index 136.
  int identifier;
  std::string symbol;
  int type;
  int nameId; // -1: no name (group ends)
  std::string name;
  int textId;       // a popup's choices or a checkbox's label; -1 none
  std::string text; // its default wording
  double minimum;   // sliders; popups 1 and the choice count; checkboxes 0 and 1
  double maximum;
  // In the units of minimum and maximum. A popup counts its choices from 1, so a default of 1 is
  // the first choice, "Composite" for VIEW_MODE.
  double defaultValue;
  int precision;
  uint32_t flags;
  uint32_t uiFlags;
  // Nonzero on just the group starts whose uiFlags are 32, and different on each of them: 10 for
  // Channels, 16 to 20 for the others.
  int groupNumber;
  // Names of the enclosing groups, outermost first. A group's own start and end rows carry the
  // path outside it, so HUE_GROUP_START and HUE_GROUP_END both have the inner path, without "Hue".
  std::vector<std::string> groupPath;
};

// Builds a fresh list on each call: 41 rows by hand and 128 curve points, 169 in all, in index
// order.
inline std::vector<Parameter> all() {
  const std::string scc = "Secondary Color Correction";
  // The group inside the secondary one is named with a single space, so that space is a real path
  // element and must not be trimmed or dropped.
  const std::string blank = " ";
  const std::vector<std::string> top;
  const std::vector<std::string> secondary = {scc};
  const std::vector<std::string> inner = {scc, blank};
  // Hue, Saturation and Luma each consist of two nested groups of the same name. The Outer path
  // lies between the two and is used by the subgroup's start and end rows; the path with the name
  // twice is used by the sliders inside.
  const std::vector<std::string> hueOuter = {scc, blank, "Hue"};
  const std::vector<std::string> hue = {scc, blank, "Hue", "Hue"};
  const std::vector<std::string> satOuter = {scc, blank, "Saturation"};
  const std::vector<std::string> sat = {scc, blank, "Saturation", "Saturation"};
  const std::vector<std::string> lumaOuter = {scc, blank, "Luma"};
  const std::vector<std::string> luma = {scc, blank, "Luma", "Luma"};
  constexpr int popup = kParamTypePopup, box = kParamTypeCheckbox, slider = kParamTypeFloatSlider,
                start = kParamTypeGroupStart, end = kParamTypeGroupEnd;

  // clang-format off
  std::vector<Parameter> list = {
    {1, 1, "VIEW_MODE", popup, 149, "Output", 150, "Composite|Luma", 1, 2, 1, 0, 0, 2, 0, top},
    {2, 2, "SHOW_SPLIT_VIEW", box, 151, " ", 1, "Show Split View", 0, 1, 0, 0, 0, 2, 0, top},
    {3, 3, "SPLIT_VIEW_LAYOUT", popup, 2, "Layout", 3, "Horizontal|Vertical", 1, 2, 1, 0, 0, 0, 0, top},
    {4, 4, "SPLIT_VIEW_PERCENT", slider, 4, "Split View Percent", -1, "", 0, 100, 50, 2, 0, 0, 0, top},
    {5, 5, "CHANNEL_GROUP_START", start, 5, "Channels", -1, "", 0, 0, 0, 0, 0, 32, 10, top},
    {134, 134, "CHANNEL_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, top},
    {135, 135, "SECONDARY_GROUP_START", start, 138, scc, -1, "", 0, 0, 0, 0, 0, 0, 0, top},
    {136, 136, "SECONDARY_SUBGROUP_START", start, 151, " ", -1, "", 0, 0, 0, 0, 0, 32, 20, secondary},
    {137, 169, "SHOW_MASK", box, 151, " ", 152, "Show Mask", 0, 1, 0, 0, 0, 2, 0, inner},
    {138, 137, "CENTER_GROUP_START", start, 139, "Center", -1, "", 0, 0, 0, 0, 0, 32, 16, inner},
    {139, 138, "CENTER_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {140, 139, "HUE_GROUP_START", start, 140, "Hue", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {141, 140, "HUE_SUBGROUP_START", start, 140, "Hue", -1, "", 0, 0, 0, 0, 0, 32, 17, hueOuter},
    {142, 141, "HUE_OFFSET", slider, 151, " ", -1, "", 0, 1, 0.5, 5, 512, 2, 0, hue},
    {143, 142, "HUE_START_THRESHOLD", slider, 143, "Start Threshold", -1, "", 0, 100, 0, 2, 0, 2, 0, hue},
    {144, 143, "HUE_START_SOFTNESS", slider, 144, "Start Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, hue},
    {145, 144, "HUE_END_THRESHOLD", slider, 145, "End Threshold", -1, "", 0, 100, 100, 2, 0, 2, 0, hue},
    {146, 145, "HUE_END_SOFTNESS", slider, 146, "End Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, hue},
    {147, 146, "HUE_SUBGROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, hueOuter},
    {148, 147, "HUE_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {149, 148, "SATURATION_GROUP_START", start, 141, "Saturation", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {150, 149, "SATURATION_SUBGROUP_START", start, 141, "Saturation", -1, "", 0, 0, 0, 0, 0, 32, 18, satOuter},
    {151, 150, "SATURATION_START_THRESHOLD", slider, 143, "Start Threshold", -1, "", 0, 100, 0, 2, 0, 0, 0, sat},
    {152, 151, "SATURATION_START_SOFTNESS", slider, 144, "Start Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, sat},
    {153, 152, "SATURATION_END_THRESHOLD", slider, 145, "End Threshold", -1, "", 0, 100, 100, 2, 0, 0, 0, sat},
    {154, 153, "SATURATION_END_SOFTNESS", slider, 146, "End Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, sat},
    {155, 154, "SATURATION_SUBGROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, satOuter},
    {156, 155, "SATURATION_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {157, 156, "LUMA_GROUP_START", start, 142, "Luma", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {158, 157, "LUMA_SUBGROUP_START", start, 142, "Luma", -1, "", 0, 0, 0, 0, 0, 32, 19, lumaOuter},
    {159, 158, "LUMA_START_THRESHOLD", slider, 143, "Start Threshold", -1, "", 0, 100, 0, 2, 0, 0, 0, luma},
    {160, 159, "LUMA_START_SOFTNESS", slider, 144, "Start Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, luma},
    {161, 160, "LUMA_END_THRESHOLD", slider, 145, "End Threshold", -1, "", 0, 100, 100, 2, 0, 0, 0, luma},
    {162, 161, "LUMA_END_SOFTNESS", slider, 146, "End Softness", -1, "", 0, 100, 0, 2, 0, 0, 0, luma},
    {163, 162, "LUMA_SUBGROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, lumaOuter},
    {164, 163, "LUMA_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, inner},
    {165, 164, "SOFTEN", slider, 147, "Soften", -1, "", 0, 50, 0, 2, 0, 0, 0, inner},
    {166, 165, "EDGE_THINNING", slider, 148, "Edge Thinning", -1, "", -100, 100, 0, 2, 0, 0, 0, inner},
    {167, 170, "INVERT", popup, 153, "Invert", 154, "None|Invert Limit Color|Invert Mask", 1, 3, 1, 0, 0, 2, 0, inner},
    {168, 167, "SECONDARY_SUBGROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, secondary},
    {169, 168, "SECONDARY_GROUP_END", end, -1, "", -1, "", 0, 0, 0, 0, 0, 0, 0, top},
  };
  // clang-format on

  // Curve c, point n, X or Y: index 6 + 32c + 2(n - 1) (+1 for Y), identifier = index, name =
  // string index + 4. Every curve starts as the line from (0, 0) through (255, 255).
  const char *const channelWords[] = {"Master", "Red", "Green", "Blue"};
  // Parallel to channelWords: both are indexed by the same c, so a reordering must be made in
  // both, and it would also move the channels' index ranges.
  const char *const symbolWords[] = {"MASTER", "RED", "GREEN", "BLUE"};
  std::vector<Parameter> points;
  for (int c = 0; c < 4; ++c) {
    for (int n = 1; n <= 16; ++n) {
      // X before Y keeps the points in ascending index order, which the single insertion below
      // relies on.
      for (const char *axis : {"X", "Y"}) {
        // For c = 1, n = 1, Y this gives 6 + 32 + 0 + 1 = 39, named by string 43, "Point 1 Y Red
        // Channel Curve". The last point, c = 3, n = 16, Y, gives 6 + 96 + 30 + 1 = 133, just
        // before CHANNEL_GROUP_END at 134.
        const int index = 6 + 32 * c + 2 * (n - 1) + (std::string(axis) == "Y" ? 1 : 0);
        // Point 2 defaults to 255 on both axes; point 1 and points 3 to 16 default to 0 on both.
        points.push_back(
            {index,
             index,
             std::string(symbolWords[c]) + "_POINT" + std::to_string(n) + "_" + axis,
             slider,
             index + 4,
             "Point " + std::to_string(n) + " " + axis + " " + channelWords[c] + " Channel Curve",
             -1,
             "",
             0,
             255,
             n == 2 ? 255.0 : 0.0,
             0,
             512,
             0,
             0,
             {"Channels"}});
      }
    }
  }
  // The first five rows end with CHANNEL_GROUP_START, so the points land between it and
  // CHANNEL_GROUP_END. A hand-written row added before that start must raise the 5 as well.
  list.insert(list.begin() + 5, points.begin(), points.end());
  return list;
}

} // namespace expected_parameters
