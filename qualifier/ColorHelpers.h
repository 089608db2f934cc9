// The qualifier's per-pixel maths: colour measures, soft window memberships and the fast
// approximate power used for edge thinning. Every operation is single precision and rounded in
// the order written; the build forbids contraction into fused multiply-adds.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "qualifier/ArcTangent.h"
#include "qualifier/QualifierFormulas.h"
#include "qualifier/QualifierSettings.h"

namespace HXFilter {

// 0 below 0, 1 above 1; a NaN passes unchanged.
inline float clampUnit(float v) {
  if (v < 0.0f)
    return 0.0f;
  if (v > 1.0f)
    return 1.0f;
  return v;
}

inline float lumaOf(float y) {
  return clampUnit(y);
}

inline float saturationOf(float cb, float cr) {
  return clampUnit(std::sqrt(formula::saturationSquared(cb, cr)) * formula::kSaturationScale);
}

// Hue in turns, 0 at the direction of pure red in the (Cr, -Cb) plane.
inline float hueOf(float cb, float cr) {
  const formula::HuePlane<float> plane = formula::huePlane(cb, cr);
  float a = arcTangent(plane.y, plane.x);
  if (a < 0.0f)
    a = a + formula::kTwoPi;
  return clampUnit(a * formula::kTurnsPerRadian);
}

// Adds one turn to a negative value; never subtracts.
inline float wrapOnce(float v) {
  return v < 0.0f ? v + 1.0f : v;
}

// Brings v into 0..1 by whole turns (1 stays 1, -1 becomes 1). truncf rather than an integer
// conversion, so that huge values and NaN are defined.
inline float wrapTurn(float v) {
  if (v > 1.0f)
    return v - std::trunc(v);
  if (v < 0.0f)
    return (v - std::trunc(v)) + 1.0f;
  return v;
}

// What insideWindow answers from the bounds alone: never inside (start and end the same or
// nearly, end not below), always inside (end a hair below start), or by x's distance from start.
// The values are the vector rows' VectorRange::insideMode.
enum class WindowShape : int32_t { Empty = 0, Full = 1, Ranged = 2 };
inline WindowShape windowShape(float start, float end) {
  if (end >= start && end - start < 1e-6f)
    return WindowShape::Empty;
  if (start > end && start - end < 1e-6f)
    return WindowShape::Full;
  return WindowShape::Ranged;
}

// 1 when x lies in the window running upward from start to end (modulo one turn), else 0.
inline float insideWindow(float start, float end, float x) {
  const WindowShape shape = windowShape(start, end);
  if (shape == WindowShape::Empty)
    return 0.0f;
  if (shape == WindowShape::Full)
    return 1.0f;
  const float d = wrapOnce(x - start);
  const float w = wrapOnce(end - start);
  return (d >= 0.0f && d <= w) ? 1.0f : 0.0f;
}

// A reciprocal estimate of 12 significant bits (relative error below 2^-12 + 2^-24, within the
// 1.5 * 2^-12 of a hardware estimate), defined in software so that every processor gives the
// same bits: the single-precision quotient, rounded to 12 bits with halves to even. Infinity and
// NaN pass unchanged.
inline float reciprocalEstimate(float w) {
  const float q = 1.0f / w;
  if (!std::isfinite(q))
    return q;
  const uint32_t bits = std::bit_cast<uint32_t>(q);
  constexpr uint32_t kDropped = (1u << 11) - 1; // the fraction's low 11 of 23 bits
  const uint32_t half = (kDropped >> 1) + ((bits >> 11) & 1u);
  return std::bit_cast<float>((bits + half) & ~kDropped);
}

inline float risingRamp(float lowOuter, float start, float x) {
  const float d = wrapOnce(x - lowOuter);
  const float w = wrapOnce(start - lowOuter);
  if (d >= w || d < 0.0f)
    return 0.0f;
  return d * reciprocalEstimate(w);
}

inline float fallingRamp(float end, float highOuter, float x, bool linear) {
  const float d = wrapOnce(x - end);
  const float w = wrapOnce(highOuter - end);
  if (linear && d > 1.0f - end)
    return 0.0f;
  if (d >= w)
    return 0.0f;
  if (d < 0.0f)
    return 0.0f;
  return 1.0f - d * reciprocalEstimate(w);
}

inline float rangeMembership(float lowOuter, float start, float end, float highOuter, float x,
                             bool linear) {
  if (insideWindow(start, end, x) == 1.0f)
    return 1.0f;
  const float r = risingRamp(lowOuter, start, x);
  if (r >= 1.0f)
    return 1.0f;
  const float f = fallingRamp(end, highOuter, x, linear);
  return clampUnit(r < f ? f : r);
}

inline float lumaRange(float l, const QualifierSettings &s) {
  return rangeMembership(s.lumaStart - s.lumaStartSoftness, s.lumaStart, s.lumaEnd,
                         s.lumaEnd + s.lumaEndSoftness, l, true);
}

inline float saturationRange(float v, const QualifierSettings &s) {
  return rangeMembership(s.saturationStart - s.saturationStartSoftness, s.saturationStart,
                         s.saturationEnd, s.saturationEnd + s.saturationEndSoftness, v, true);
}

// The hue's outer bounds are wrapped onto the circle; the linear ones are not.
inline float hueRange(float h, const QualifierSettings &s) {
  return rangeMembership(wrapTurn(s.hueStart - s.hueStartSoftness), s.hueStart, s.hueEnd,
                         wrapTurn(s.hueEnd + s.hueEndSoftness), h, false);
}

inline float lumaMembership(float l, const QualifierSettings &s) {
  return clampUnit(lumaRange(l, s));
}
inline float saturationMembership(float v, const QualifierSettings &s) {
  return clampUnit(saturationRange(v, s));
}
inline float hueMembership(float h, const QualifierSettings &s) {
  return clampUnit(hueRange(h, s));
}

inline float invertedLumaMembership(float l, const QualifierSettings &s) {
  return clampUnit(1.0f - lumaRange(l, s));
}
inline float invertedSaturationMembership(float v, const QualifierSettings &s) {
  return clampUnit(1.0f - saturationRange(v, s));
}
inline float invertedHueMembership(float h, const QualifierSettings &s) {
  return clampUnit(1.0f - hueRange(h, s));
}

// Nearest integer, halves to even, whatever the rounding mode. Every float of magnitude 2^23 and
// more (and NaN, infinity) is an integer already and is returned as it is; below that the
// truncated value and the rest are exact. A zero comes out as +0.
inline float roundHalfEven(float v) {
  if (!(std::fabs(v) < formula::kIntegralMagnitude))
    return v;
  int32_t whole = static_cast<int32_t>(v);
  const float rest = v - static_cast<float>(whole);
  if (std::fabs(rest) > 0.5f || (std::fabs(rest) == 0.5f && (whole & 1) != 0))
    whole += rest < 0.0f ? -1 : 1;
  return static_cast<float>(whole);
}

// Truncating conversion that gives 0x80000000 for NaN and values out of range (where a C++
// conversion would be undefined), as x86's conversion instruction does, on every processor.
inline int32_t truncateToInt32(float v) {
  if (v >= -0x1p31f && v < 0x1p31f)
    return static_cast<int32_t>(v);
  return INT32_MIN;
}

// Base-2 logarithm read from the bit pattern, with a parabolic correction of the fraction
// taken from the nearest integer (so coarse and not monotonic).
inline float fastLog2(float v) {
  const float bits = static_cast<float>(std::bit_cast<int32_t>(v));
  const float e = formula::log2OfBits(bits);
  const float f = e - roundHalfEven(e);
  return formula::log2Corrected(e, f);
}

// Power of two built as a bit pattern. E at 256 and above, and NaN, truncate to the pattern
// 0x80000000 (-0.0).
inline float fastExp2(float p) {
  const float g = p - roundHalfEven(p);
  const float e = formula::exp2Biased(p, g);
  if (e < 0.0f)
    return 0.0f;
  return std::bit_cast<float>(truncateToInt32(formula::exp2Pattern(e)));
}

// An exponent this close to 1 leaves the base as it is.
inline bool keepsBase(float exponent) {
  return std::fabs(exponent - 1.0f) < 0x1p-17f;
}

inline float fastPow(float a, float b) {
  if (keepsBase(b))
    return a;
  if (a == 0.0f)
    return a;
  // A NaN stays NaN, so a pixel without a weight stays uncorrected: read as a bit pattern it
  // would come out as a large finite weight (about 7830 at thinning 100).
  if (std::isnan(a))
    return a;
  if (a < 0.0f)
    return -fastExp2(fastLog2(-a) * b);
  return fastExp2(fastLog2(a) * b);
}

// The exponent edge thinning raises a weight to: 1 / 10^(edgeThinning / 100), both steps
// approximated.
inline float thinningExponent(float edgeThinning) {
  const float t = fastPow(10.0f, edgeThinning * 0.01f);
  return reciprocalEstimate(t);
}

inline float thinEdges(float w, float edgeThinning) {
  return fastPow(w, thinningExponent(edgeThinning));
}

} // namespace HXFilter
