// The UI string table as it must stand, entry by entry: the texts with keys written out, the
// 128 curve-point texts by their rule.
#pragma once

#include <map>
#include <string>

namespace expected_strings {

// Key and default text are kept apart because the tests need both forms: the static table is
// compared with full(), the host's answers with defaultText alone.
struct Entry {
  std::string key;
  std::string defaultText;
  // Joins path, key, "=" and default text, so entry 140 ends in "/kStrHue=Hue".
  std::string full() const { return "$$$/Trovix/HXFilters/RGBCurves/" + key + "=" + defaultText; }
};

// Ids 1 to 154 (entry 0's notice is the maker's to word).
inline std::map<int, Entry> all() {
  // The gap from 10 to 137 is left for the loop below; 26 entries here and 128 there make the 154
  // that StringTableTest asserts.
  std::map<int, Entry> entries = {
      {1, {"kStrShowSplitView", "Show Split View"}},
      {2, {"kStrSplitViewLayout", "Layout"}},
      {3, {"kStrSplitViewLayoutChoices", "Horizontal|Vertical"}},
      {4, {"kStrSplitViewPercent", "Split View Percent"}},
      {5, {"kStrChannelGroup", "Channels"}},
      {6, {"kStrMasterChannel", "Master"}},
      {7, {"kStrRedChannel", "Red"}},
      {8, {"kStrGreenChannel", "Green"}},
      {9, {"kStrBlueChannel", "Blue"}},
      {138, {"kStrSecondaryColorCorrection", "Secondary Color Correction"}},
      {139, {"kStrCenter", "Center"}},
      {140, {"kStrHue", "Hue"}},
      {141, {"kStrSaturation", "Saturation"}},
      {142, {"kStrLuma", "Luma"}},
      {143, {"kStrStartThreshold", "Start Threshold"}},
      {144, {"kStrStartSoftness", "Start Softness"}},
      {145, {"kStrEndThreshold", "End Threshold"}},
      {146, {"kStrEndSoftness", "End Softness"}},
      {147, {"kStrSoften", "Soften"}},
      {148, {"kStrEdgeThinning", "Edge Thinning"}},
      {149, {"kStrViewMode", "Output"}},
      {150, {"kStrViewModeChoices", "Composite|Luma"}},
      {151, {"kStrSpaceLabelText", " "}},
      {152, {"kShowMask", "Show Mask"}},
      {153, {"kStrInvert", "Invert"}},
      {154, {"kStrInvertChoices", "None|Invert Limit Color|Invert Mask"}},
  };
  // Keys use the letter and texts the word of the same c, so both arrays must stay in the same
  // order.
  const char letters[] = {'M', 'R', 'G', 'B'};
  const char *const words[] = {"Master", "Red", "Green", "Blue"};
  for (int c = 0; c < 4; ++c)
    for (int n = 1; n <= 16; ++n)
      for (int y = 0; y < 2; ++y) {
        const std::string axis = y ? "Y" : "X";
        const std::string number = std::to_string(n);
        // For c = 3, n = 16, y = 1 the id is 10 + 96 + 30 + 1 = 137, with key "kStrBCPoint16Y" and
        // text "Point 16 Y Blue Channel Curve". Assigning through the index replaces an entry
        // already there, so a wrong offset could overwrite a hand-written one without an error
        // here.
        entries[10 + 32 * c + 2 * (n - 1) + y] = {
            std::string("kStr") + letters[c] + "CPoint" + number + axis,
            "Point " + number + " " + axis + " " + words[c] + " Channel Curve"};
      }
  return entries;
}

} // namespace expected_strings
