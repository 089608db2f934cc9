// The branch-free formulas of the qualifier and the row correction, written once over a lane
// type F: float for the plain code, a vector of floats for the vector rows (a scalar operand
// is spread over every lane). Each is single precision, rounded in the order written; the
// branches around them (clamps, wraps, selects) are each form's own.
#pragma once

namespace HXFilter::formula {

// BT.601 luma and colour differences of a working pixel.
template <class F> inline F luma(F r, F g, F b) {
  return (0.299f * r + 0.587f * g) + 0.114f * b;
}
template <class F> inline F blueDifference(F r, F g, F b) {
  return (-0.168736f * r - 0.331264f * g) + 0.5f * b;
}
template <class F> inline F redDifference(F r, F g, F b) {
  return (0.5f * r - 0.418688f * g) - 0.081312f * b;
}

// sqrt(2) in single precision, so that |Cb| = |Cr| = 0.5 is exactly full saturation.
inline constexpr float kSaturationScale = 1.4142135f;
template <class F> inline F saturationSquared(F cb, F cr) {
  return cb * cb + cr * cr;
}

// The (Cr, -Cb) plane turned so that pure red lies at angle 0: the hue's arc tangent is y / x.
template <class F> struct HuePlane { F y, x; };
template <class F> inline HuePlane<F> huePlane(F cb, F cr) {
  return {(cb * -0.9475003f) - (cr * 0.31975487f), (cr * 0.9475003f) + (cb * -0.31975487f)};
}

// One turn in radians, for a negative angle, and radians to turns.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kTurnsPerRadian = 0.15915494f;

// From this magnitude up every float is an integer.
inline constexpr float kIntegralMagnitude = 0x1p23f;

// fastLog2: the exponent read from the bit pattern (as a float), then the parabolic
// correction of the fraction f taken from the nearest integer.
template <class F> inline F log2OfBits(F bits) {
  return bits * 0x1p-23f - 127.0f;
}
template <class F> inline F log2Corrected(F e, F f) {
  return e + (f - f * f) * 0.346607f;
}

// fastExp2: the biased exponent of p with g = p less its nearest integer, and that exponent
// scaled to the bit pattern's position.
template <class F> inline F exp2Biased(F p, F g) {
  return (p + 127.0f) - (g - g * g) * 0.33971f;
}
template <class F> inline F exp2Pattern(F e) {
  return e * 8388608.0f;
}

} // namespace HXFilter::formula
