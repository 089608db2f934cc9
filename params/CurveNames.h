// The words from which the curve-point texts are made (the symbols' words are shared with the
// host).
#pragma once

#include "params/ParameterIndex.h"

namespace HXFilter {

// An X and a Y slider for every point of every curve.
inline constexpr int kCurvePointSliderCount = kCurveCount * kPointsPerCurve * 2; // 128

struct CurveNaming {
  char keyLetter;          // in the string key: kStrMCPoint1X
  const char *channelWord; // in the display text: Point 1 X Master Channel Curve
};

inline constexpr CurveNaming kCurveNaming[kCurveCount] = {
    {'M', "Master"},
    {'R', "Red"},
    {'G', "Green"},
    {'B', "Blue"},
};

} // namespace HXFilter
