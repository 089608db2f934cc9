// String ids: the position of each text in the UI string table. The names are the table's keys.
#pragma once

#include <cstdint>

namespace HXFilter {

enum StringId : int32_t {
  kStrCopyrightNotice = 0, // key "0000"; in the table for the host, never looked up
  kStrShowSplitView = 1,
  kStrSplitViewLayout = 2,
  kStrSplitViewLayoutChoices = 3,
  kStrSplitViewPercent = 4,
  kStrChannelGroup = 5,
  kStrMasterChannel = 6,
  kStrRedChannel = 7,
  kStrGreenChannel = 8,
  kStrBlueChannel = 9,
  kStrFirstCurvePoint = 10, // kStrMCPoint1X; the 128 curve-point names run to 137
  kStrLastCurvePoint = 137, // kStrBCPoint16Y
  kStrSecondaryColorCorrection = 138,
  kStrCenter = 139,
  kStrHue = 140,
  kStrSaturation = 141,
  kStrLuma = 142,
  kStrStartThreshold = 143,
  kStrStartSoftness = 144,
  kStrEndThreshold = 145,
  kStrEndSoftness = 146,
  kStrSoften = 147,
  kStrEdgeThinning = 148,
  kStrViewMode = 149,
  kStrViewModeChoices = 150,
  kStrSpaceLabelText = 151, // a single space: the name of unnamed controls
  kShowMask = 152,
  kStrInvert = 153,
  kStrInvertChoices = 154,
  kStringTextCount = 155, // the closing entry stands here
};

// The name of point `point` (0-based) of curve `curve` (0 master, 1 red, 2 green, 3 blue).
constexpr int32_t curvePointStringId(int curve, int point, bool isY) {
  return kStrFirstCurvePoint + 32 * curve + 2 * point + (isY ? 1 : 0);
}

} // namespace HXFilter
