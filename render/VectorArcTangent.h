// The C library's single-precision arc tangent of y / x, lane by lane: the very operations of
// its scalar atan2f (the argument reduction to one of five intervals, the odd and even halves
// of the polynomial, the table's high and low parts, the quadrant's correction), in the same
// order and precision, so that each lane has the scalar call's bits. The lanes the scalar
// code sends down one of its rare branches (NaN, infinities, x = 1, quotients outside
// 2^-29..2^25 or with exponents more than 60 apart) are handed to atan2f itself, one call per
// such lane. Zero numerators and denominators take the scalar code's constants, computed by
// the same additions, so they round as the scalar code does under any rounding mode.
//
// Whether a C library's atan2f is this one is checked when the effect is loaded
// (VectorArcTangentCheck.h); the vector rows use these lanes only when it is.
//
// Included by VectorRows.h, whose translation unit names the instruction set's namespace
// (RGBCURVES_SIMD_NS): the vector types are template parameters, so this header defines no
// type of its own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "simd/Lanes.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

namespace {

// The scalar code's constants, by their bits.
namespace arc {
// Written as one initialiser, which the compiler folds into a constant; filled lane by lane,
// it would be built at run time.
template <class F, std::size_t... K> inline F splatBits(uint32_t bits, std::index_sequence<K...>) {
  return F{((void)K, __builtin_bit_cast(float, bits))...};
}
template <class F> inline F constant(uint32_t bits) {
  return splatBits<F>(bits, std::make_index_sequence<sizeof(F) / sizeof(float)>{});
}
// The polynomial: the odd-indexed terms (s1, in w = z²) and the even-indexed ones (s2, with
// its negative coefficients subtracted as positive ones).
inline constexpr uint32_t kOdd[] = {0x3c8569d7, 0x3d4bda59, 0x3d886b35,
                                    0x3dba2e6e, 0x3e124925, 0x3eaaaaab};
inline constexpr uint32_t kEvenFirst = 0xbd15a221;
inline constexpr uint32_t kEvenSubtracted[] = {0x3d6ef16b, 0x3d9d8795, 0x3de38e38, 0x3e4ccccd};
// atan(0.5), atan(1), atan(1.5), atan(inf): high and low parts.
inline constexpr uint32_t kHigh[] = {0x3eed6338, 0x3f490fda, 0x3f7b985e, 0x3fc90fda};
inline constexpr uint32_t kLow[] = {0x31ac3769, 0x33222168, 0x33140fb4, 0x33a22168};
inline constexpr uint32_t kPi = 0x40490fdb, kMinusPi = 0xc0490fdb;
inline constexpr uint32_t kHalfPi = 0x3fc90fdb, kMinusHalfPi = 0xbfc90fdb;
inline constexpr uint32_t kMinusPiLow = 0x33bbbd2e; // pi's low part, negated
inline constexpr uint32_t kTiny = 0x0da24260;       // 1e-30
} // namespace arc

template <class F, class M> F arcTangent(F y, F x) {
  using namespace arc;
  const M hy = (M)y, hx = (M)x;
  const M iy = hy & 0x7fffffff, ix = hx & 0x7fffffff;
  const M infinity = M{} + 0x7f800000;
  const M notANumber = (ix > infinity) | (iy > infinity);
  const M yNegative = hy < 0, xNegative = hx < 0;
  const M xIsOne = hx == 0x3f800000;
  const M gap = iy - ix; // the exponents' difference, times 2^23, and the fractions'

  // y = ±0: ±0 for x > 0 (or +0), ±pi for x < 0.
  const M zeroY = (iy == 0) & ~notANumber & ~xIsOne;
  const F zeroYResult = xNegative ? (yNegative ? constant<F>(kMinusPi) - constant<F>(kTiny)
                                               : constant<F>(kTiny) + constant<F>(kPi))
                                  : y;
  // x = ±0, y not: ±pi/2.
  const M zeroX = (ix == 0) & (iy != 0) & ~notANumber & ~xIsOne;
  const F zeroXResult = yNegative ? constant<F>(kMinusHalfPi) - constant<F>(kTiny)
                                  : constant<F>(kTiny) + constant<F>(kHalfPi);

  // The quotient's magnitude and its interval.
  const F t = (F)((M)(y / x) & 0x7fffffff);
  const M it = (M)t;
  const M beyond = (ix == infinity) | (iy == infinity) | xIsOne | (gap > 0x1e7fffff) |
                   (xNegative & (gap < -0x1e000000)) | (it < 0x31000000) | (it >= 0x4c000000);
  const M ordinary = ~(notANumber | zeroY | zeroX | beyond);

  const M below0_4375 = it < 0x3ee00000;
  const M below0_6875 = it < 0x3f300000;
  const M below1_1875 = it < 0x3f980000;
  const M below2_4375 = it < 0x401c0000;
  // The reduction: atan(t) = atan(c) + atan((t - c) / (1 + c·t)) for c = 0.5, 1, 1.5, inf.
  const F numerator =
      below0_6875 ? (t + t) - 1.0f
                  : (below1_1875 ? t - 1.0f : (below2_4375 ? t - 1.5f : constant<F>(0xbf800000)));
  const F denominator =
      below0_6875 ? t + 2.0f : (below1_1875 ? t + 1.0f : (below2_4375 ? t * 1.5f + 1.0f : t));
  const F reduced = below0_4375 ? t : numerator / denominator;

  const F z = reduced * reduced;
  const F w = z * z;
  F s1 = constant<F>(kOdd[0]);
  for (int i = 1; i < 6; ++i)
    s1 = s1 * w + constant<F>(kOdd[i]);
  s1 = s1 * z;
  F s2 = constant<F>(kEvenFirst);
  for (uint32_t c : kEvenSubtracted)
    s2 = s2 * w - constant<F>(c);
  s2 = s2 * w;
  const F u = (s1 + s2) * reduced;

  const F high = below0_6875   ? constant<F>(kHigh[0])
                 : below1_1875 ? constant<F>(kHigh[1])
                 : below2_4375 ? constant<F>(kHigh[2])
                               : constant<F>(kHigh[3]);
  const F low = below0_6875   ? constant<F>(kLow[0])
                : below1_1875 ? constant<F>(kLow[1])
                : below2_4375 ? constant<F>(kLow[2])
                              : constant<F>(kLow[3]);
  const F atanOfT = below0_4375 ? reduced - u : high - ((u - low) - reduced);

  // The quadrant, from the signs.
  const F corrected = atanOfT + constant<F>(kMinusPiLow);
  F result = xNegative ? (yNegative ? corrected - constant<F>(kPi) : constant<F>(kPi) - corrected)
                       : (yNegative ? (F)((M)atanOfT ^ (M{} + static_cast<int32_t>(0x80000000)))
                                    : atanOfT);
  result = zeroY ? zeroYResult : (zeroX ? zeroXResult : result);

  const M scalar = ~(ordinary | zeroY | zeroX);
  if (simd::anyLane(scalar)) {
    for (std::size_t k = 0; k < sizeof(F) / sizeof(float); ++k) {
      if (scalar[k])
        result[k] = atan2f(y[k], x[k]);
    }
  }
  return result;
}

} // namespace

} // namespace HXFilter::RGBCURVES_SIMD_NS
