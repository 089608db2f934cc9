// Where each parameter stands in the list the host hands back at render time.
#pragma once

namespace HXFilter {

enum ParameterIndex : int {
  INPUT_FRAME = 0,
  VIEW_MODE = 1,
  SHOW_SPLIT_VIEW = 2,
  SPLIT_VIEW_LAYOUT = 3,
  SPLIT_VIEW_PERCENT = 4,
  CHANNEL_GROUP_START = 5,
  MASTER_POINT1_X = 6, // curve c, point n: X at 6 + 32c + 2(n - 1), Y right after it
  BLUE_POINT16_Y = 133,
  CHANNEL_GROUP_END = 134,
  SECONDARY_GROUP_START = 135,
  SECONDARY_SUBGROUP_START = 136,
  SHOW_MASK = 137,
  CENTER_GROUP_START = 138,
  CENTER_GROUP_END = 139,
  HUE_GROUP_START = 140,
  HUE_SUBGROUP_START = 141,
  HUE_OFFSET = 142,
  HUE_START_THRESHOLD = 143,
  HUE_START_SOFTNESS = 144,
  HUE_END_THRESHOLD = 145,
  HUE_END_SOFTNESS = 146,
  HUE_SUBGROUP_END = 147,
  HUE_GROUP_END = 148,
  SATURATION_GROUP_START = 149,
  SATURATION_SUBGROUP_START = 150,
  SATURATION_START_THRESHOLD = 151,
  SATURATION_START_SOFTNESS = 152,
  SATURATION_END_THRESHOLD = 153,
  SATURATION_END_SOFTNESS = 154,
  SATURATION_SUBGROUP_END = 155,
  SATURATION_GROUP_END = 156,
  LUMA_GROUP_START = 157,
  LUMA_SUBGROUP_START = 158,
  LUMA_START_THRESHOLD = 159,
  LUMA_START_SOFTNESS = 160,
  LUMA_END_THRESHOLD = 161,
  LUMA_END_SOFTNESS = 162,
  LUMA_SUBGROUP_END = 163,
  LUMA_GROUP_END = 164,
  SOFTEN = 165,
  EDGE_THINNING = 166,
  INVERT = 167,
  SECONDARY_SUBGROUP_END = 168,
  SECONDARY_GROUP_END = 169,
};

inline constexpr int kDeclaredParameterCount = 169;
inline constexpr int kReportedParameterCount = 170; // the input frame included
inline constexpr int kCurveCount = 4;               // master, red, green, blue
inline constexpr int kPointsPerCurve = 16;

constexpr int curvePointXIndex(int curve, int point /* 0-based */) {
  return MASTER_POINT1_X + 32 * curve + 2 * point;
}

} // namespace HXFilter
