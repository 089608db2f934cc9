// The hue's single-precision arc tangent of y / x, defined by its operations rather than taken
// from the C library: C libraries (and one library on two processors, where one contracts into
// fused multiply-adds) round some angles differently, and the hue must have the same bits
// everywhere. It follows the atan2f of x86-64 glibc 2.36 (Debian 12's libm.so.6): the routine
// __ieee754_atan2f with its one-argument __atanf, the single-precision fdlibm algorithm of
// sysdeps/ieee754/flt-32. The replica was written from that function's observed results, not
// from its source, and is tested equal to it: the special cases by bit pattern, the quotient's
// reduction to one of five intervals, an odd and an even half of the polynomial, a table's high
// and low parts and the quadrant's correction, each rounded in the order written (the build
// forbids contraction).
//
// The vector rows repeat the operations lane by lane (render/VectorArcTangent.h). When the
// effect is loaded, a check compares their lanes with this function on a fixed table
// (render/VectorArcTangentCheck.cpp); should any instruction set differ, every kernel with the
// hue test takes this scalar function per pixel instead (same bits, slower), and
// `rgbcurves info` says so on its "Hue lanes" line.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace HXFilter {

// The constants, by their bits.
namespace arc {
// The polynomial: the odd-indexed terms (in w = z²) and the even-indexed ones (the first, then
// the rest with their negative coefficients subtracted as positive ones).
inline constexpr uint32_t kOdd[] = {0x3c8569d7, 0x3d4bda59, 0x3d886b35,
                                    0x3dba2e6e, 0x3e124925, 0x3eaaaaab};
inline constexpr uint32_t kEvenFirst = 0xbd15a221;
inline constexpr uint32_t kEvenSubtracted[] = {0x3d6ef16b, 0x3d9d8795, 0x3de38e38, 0x3e4ccccd};
// atan(0.5), atan(1), atan(1.5), atan(inf): high and low parts.
inline constexpr uint32_t kHigh[] = {0x3eed6338, 0x3f490fda, 0x3f7b985e, 0x3fc90fda};
inline constexpr uint32_t kLow[] = {0x31ac3769, 0x33222168, 0x33140fb4, 0x33a22168};
inline constexpr uint32_t kPi = 0x40490fdb;
inline constexpr uint32_t kHalfPi = 0x3fc90fdb;
inline constexpr uint32_t kQuarterPi = 0x3f490fdb;
inline constexpr uint32_t kMinusPiLow = 0x33bbbd2e; // pi's low part, negated
inline constexpr uint32_t kTiny = 0x0da24260;       // 1e-30

inline float value(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// Read through a volatile, so that sums of constants are rounded when they are taken, in the
// rounding mode of the moment, as the rest of the arithmetic is.
inline float runTime(uint32_t bits) {
  volatile uint32_t b = bits;
  return std::bit_cast<float>(b);
}

// A NaN made quiet, payload and sign kept, as an arithmetic operation passes it on.
inline float quiet(float v) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(v) | 0x00400000u);
}

// atan(t) for a t that is neither NaN nor beyond 2^25 in magnitude nor below 2^-29.
inline float reducedArcTangent(float t) {
  const uint32_t it = std::bit_cast<uint32_t>(t) & 0x7fffffff;
  const bool negative = std::signbit(t);
  float reduced = t;
  int interval = -1;
  if (it >= 0x3ee00000) { // |t| >= 0.4375
    const float a = std::fabs(t);
    if (it < 0x3f300000) {
      interval = 0;
      reduced = ((a + a) - 1.0f) / (a + 2.0f);
    } else if (it < 0x3f980000) {
      interval = 1;
      reduced = (a - 1.0f) / (a + 1.0f);
    } else if (it < 0x401c0000) {
      interval = 2;
      reduced = (a - 1.5f) / (a * 1.5f + 1.0f);
    } else {
      interval = 3;
      reduced = -1.0f / a;
    }
  }
  const float z = reduced * reduced;
  const float w = z * z;
  float s1 = value(kOdd[0]);
  for (int i = 1; i < 6; ++i)
    s1 = s1 * w + value(kOdd[i]);
  s1 = s1 * z;
  float s2 = value(kEvenFirst);
  for (uint32_t c : kEvenSubtracted)
    s2 = s2 * w - value(c);
  s2 = s2 * w;
  const float u = (s1 + s2) * reduced;
  if (interval < 0)
    return reduced - u;
  const float r = value(kHigh[interval]) - ((u - value(kLow[interval])) - reduced);
  return negative ? -r : r;
}

// The one-argument arc tangent, as atan2(t, 1) takes it.
inline float singleArcTangent(float t) {
  const uint32_t it = std::bit_cast<uint32_t>(t) & 0x7fffffff;
  if (it > 0x7f800000)
    return quiet(t);
  if (it >= 0x4c000000) { // |t| >= 2^25
    const float r = runTime(kHigh[3]) + runTime(kLow[3]);
    return std::signbit(t) ? -r : r;
  }
  if (it < 0x31000000) // |t| < 2^-29
    return t;
  return reducedArcTangent(t);
}

} // namespace arc

inline float arcTangent(float y, float x) {
  using namespace arc;
  const int32_t hx = std::bit_cast<int32_t>(x), hy = std::bit_cast<int32_t>(y);
  const int32_t ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;
  // A NaN argument is the result, x's when both are (the answer of x86's addition x + y, which
  // the C library's code takes; others choose otherwise).
  if (ix > 0x7f800000)
    return quiet(x);
  if (iy > 0x7f800000)
    return quiet(y);
  if (hx == 0x3f800000)
    return singleArcTangent(y);
  const bool yNegative = hy < 0, xNegative = hx < 0;
  const float tiny = runTime(kTiny);
  if (iy == 0) {
    if (!xNegative)
      return y;
    return yNegative ? -runTime(kPi) - tiny : runTime(kPi) + tiny;
  }
  if (ix == 0)
    return yNegative ? -runTime(kHalfPi) - tiny : runTime(kHalfPi) + tiny;
  if (ix == 0x7f800000) {
    if (iy == 0x7f800000) {
      const float quarter = runTime(kQuarterPi);
      const float angle = xNegative ? 3.0f * quarter : quarter;
      return yNegative ? -angle - tiny : angle + tiny;
    }
    if (!xNegative)
      return yNegative ? -0.0f : 0.0f;
    return yNegative ? -runTime(kPi) - tiny : runTime(kPi) + tiny;
  }
  if (iy == 0x7f800000)
    return yNegative ? -runTime(kHalfPi) - tiny : runTime(kHalfPi) + tiny;

  const int32_t k = (iy - ix) >> 23;
  float z;
  if (k > 60)
    z = runTime(kHalfPi) + 0.5f * -runTime(kMinusPiLow);
  else if (xNegative && k < -60)
    z = 0.0f;
  else
    z = singleArcTangent(std::fabs(y / x));
  if (!xNegative)
    return yNegative ? std::bit_cast<float>(std::bit_cast<uint32_t>(z) ^ 0x80000000u) : z;
  const float corrected = z + value(kMinusPiLow);
  return yNegative ? corrected - value(kPi) : value(kPi) - corrected;
}

} // namespace HXFilter
