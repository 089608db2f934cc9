// The words from which the curve-point texts and symbols are made.
#pragma once

#include "params/ParameterIndex.h"

namespace HXFilter {

// An X and a Y slider for every point of every curve.
inline constexpr int kCurvePointSliderCount = kCurveCount * kPointsPerCurve * 2; // 128

struct CurveNaming {
  char keyLetter;          // in the string key: kStrMCPoint1X
  const char *channelWord; // in the display text: Point 1 X Master Channel Curve
  const char *symbolWord;  // in the parameter symbol: MASTER_POINT1_X
};

inline constexpr CurveNaming kCurveNaming[kCurveCount] = {
    {'M', "Master", "MASTER"},
    {'R', "Red", "RED"},
    {'G', "Green", "GREEN"},
    {'B', "Blue", "BLUE"},
};

} // namespace HXFilter
