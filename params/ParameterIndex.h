// Where each parameter stands in the list the host hands back at render time.
#pragma once

#include "common/ParameterNames.h"

namespace HXFilter {

// The named parameters take their indices from the shared list; the curve points lie between
// CHANNEL_GROUP_START and CHANNEL_GROUP_END.
enum ParameterIndex : int {
  INPUT_FRAME = 0,
  MASTER_POINT1_X = parameter_names::kFirstCurvePoint,
  BLUE_POINT16_Y = parameter_names::kLastCurvePoint,
#define RGBCURVES_PARAMETER_INDEX(symbol, index, identifier, presetKey) symbol = index,
  RGBCURVES_NAMED_PARAMETERS(RGBCURVES_PARAMETER_INDEX)
#undef RGBCURVES_PARAMETER_INDEX
};

inline constexpr int kDeclaredParameterCount = 169;
inline constexpr int kReportedParameterCount = 170;              // the input frame included
inline constexpr int kCurveCount = parameter_names::kCurveCount; // master, red, green, blue
inline constexpr int kPointsPerCurve = parameter_names::kPointsPerCurve;

constexpr int curvePointXIndex(int curve, int point /* 0-based */) {
  return MASTER_POINT1_X + 32 * curve + 2 * point;
}

} // namespace HXFilter
