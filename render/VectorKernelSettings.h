// What the vector rows need to compute a kernel's weight in every lane. Everything here is the
// same for every pixel: the plain kernel recomputes it per pixel and gets these very values,
// so the vector rows take them ready-made. Kernels with the hue test qualify only where the
// vector arc tangent has the scalar replica's bits (qualifier/ArcTangent.h), which the
// load-time check in VectorArcTangentCheck.h confirms.
#pragma once

#include <cstdint>

#include "qualifier/QualifierSettings.h"

namespace HXFilter {

// A window's value in every lane of the widest vector (16 floats): a row reads it as one
// vector of its own width, an operand of the arithmetic, with no broadcast per group.
struct LaneValue {
  float lanes[16];
  float value() const { return lanes[0]; }
};

// One soft window (rangeMembership of the plain kernel).
struct VectorRange {
  LaneValue lowOuter, start, end;
  // insideWindow's WindowShape: 0 never inside, 1 always inside, 2 inside when
  // 0 <= d <= windowWidth.
  int32_t insideMode;
  LaneValue windowWidth;
  LaneValue riseWidth, riseReciprocal; // risingRamp's w and its reciprocal estimate
  LaneValue fallWidth, fallReciprocal; // fallingRamp's w and its reciprocal estimate
  LaneValue oneMinusEnd;               // fallingRamp's linear bound; infinite on the hue circle
  // Whether start, lowOuter or end may be above 1 (or NaN): only then can a measure of 0 to 1,
  // less one of them and wrapped once, be negative.
  bool floors;
};

struct VectorKernelSettings {
  bool testLuma, testSaturation, testHue, invertLimitColor, thin, invertMask;
  VectorRange luma, saturation, hue;
  bool thinningIsIdentity; // fastPow's exponent within 2^-17 of 1: the weight is kept
  // Every value of the window finite: a finite measure then has a finite membership.
  bool saturationFinite, hueFinite;
  float thinningExponent;
};

// The settings of the qualifier's kernel for the vector rows; false when its kernel tests the
// hue and the vector arc tangent may differ from the C library's (the rows then call the
// plain kernel).
bool vectorKernelSettings(const QualifierSettings &qualifier, VectorKernelSettings *settings);

} // namespace HXFilter
