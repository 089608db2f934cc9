// Everything one frame's correction needs, filled by the render command and read-only after.
#pragma once

#include <cstdint>

#include "qualifier/QualifierSettings.h"

namespace HXFilter {

enum ViewMode : int32_t {
  ViewComposite = 1,
  ViewLuma = 2,
  ViewMask = 4,
};

struct CurveCorrectorSettings {
  int32_t viewMode;   // 2 luma, 4 mask, anything else composite
  int32_t pointCount; // slots in each of the eight arrays
  const float *masterX;
  const float *masterY;
  const float *redX;
  const float *redY;
  const float *greenX;
  const float *greenY;
  const float *blueX;
  const float *blueY;
  QualifierSettings qualifier;
};

} // namespace HXFilter
