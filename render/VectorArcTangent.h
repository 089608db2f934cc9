// The hue's single-precision arc tangent of y / x, lane by lane: the very operations of the
// scalar replica arcTangent (qualifier/ArcTangent.h: the argument reduction to one of five
// intervals, the odd and even halves of the polynomial, the table's high and low parts, the
// quadrant's correction), in the same order and precision, so that each lane has the scalar
// call's bits. The lanes the scalar code sends down one of its rare branches (NaN, infinities,
// x = 1, quotients outside 2^-29..2^25 or with exponents more than 60 apart) are handed to the
// scalar replica itself, one call per such lane. Zero numerators and denominators take the
// scalar code's constants, computed by the same additions.
//
// That the lanes agree with the replica is checked when the effect is loaded
// (VectorArcTangentCheck.h); the vector rows use them only when they do.
//
// Included by VectorRows.h, whose translation unit names the instruction set's namespace
// (RGBCURVES_SIMD_NS): the vector types are template parameters, so this header defines no
// type of its own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "qualifier/ArcTangent.h"
#include "simd/Lanes.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

namespace {

// The constants are the scalar replica's (qualifier/ArcTangent.h), by their bits.
namespace arc {
using namespace HXFilter::arc;
inline constexpr uint32_t kMinusPi = 0xc0490fdb, kMinusHalfPi = 0xbfc90fdb;
// Written as one initialiser, which the compiler folds into a constant; filled lane by lane,
// it would be built at run time.
template <class F, std::size_t... K> inline F splatBits(uint32_t bits, std::index_sequence<K...>) {
  return F{((void)K, __builtin_bit_cast(float, bits))...};
}
template <class F> inline F constant(uint32_t bits) {
  return splatBits<F>(bits, std::make_index_sequence<sizeof(F) / sizeof(float)>{});
}
} // namespace arc

// A table of four entries, one per interval of the quotient from 0.4375 up, indexed by minus
// the number of bounds reached: entry 0 in lane 0, entries 1 to 3 in the last three lanes.
template <class F, std::size_t... K>
inline F intervalTable(const uint32_t (&entries)[4], std::index_sequence<K...>) {
  constexpr std::size_t n = sizeof...(K);
  return F{__builtin_bit_cast(float, K == 0 ? entries[0] : K + 3 >= n ? entries[n - K] : 0u)...};
}

template <class F, class M> [[gnu::always_inline]] inline F arcTangent(F y, F x) {
  using namespace arc;
  constexpr std::size_t kWidth = sizeof(F) / sizeof(float);
  const M hy = (M)y, hx = (M)x;
  const M yNegative = hy < 0, xNegative = hx < 0;

  // The quotient's magnitude and its interval.
  const F t = (F)((M)(y / x) & 0x7fffffff);
  // The quotient's bounds are compared as floats, which order as the bits of a t that is not
  // NaN (subnormals too, read as zeros or not), and with constants read from memory where the
  // bits would be built in registers. A NaN t is special below, whatever the tests answer.
  // Every lane the scalar code takes apart shows in the quotient: NaN and infinite arguments,
  // zeros and exponents more than 60 apart all make it NaN, zero, infinite, below 2^-29 or
  // from 2^25; x = 1 is the one other branch.
  const M xIsOne = x == 1.0f;
  const M special = xIsOne | ~((t >= 0x1p-29f) & (t < 0x1p25f));

  const M below0_4375 = t < 0.4375f;
  F numerator, denominator, high, low;
  if constexpr (kWidth >= 8) {
    // One permute per value, by the bounds reached (0 to −3), in place of three selects: the
    // reduction as t·p − q over t·r + s. Each product by 2, 1 or 0 and each sum with 0 is exact,
    // so every lane rounds as the scalar code's own operations do.
    const auto table = [](const uint32_t(&entries)[4]) {
      return intervalTable<F>(entries, std::make_index_sequence<kWidth>{});
    };
    const M n = ((t >= 0.6875f) + (t >= 1.1875f)) + (t >= 2.4375f);
    static constexpr uint32_t kTimesT[] = {0x40000000, 0x3f800000, 0x3f800000, 0};
    static constexpr uint32_t kLess[] = {0x3f800000, 0x3f800000, 0x3fc00000, 0x3f800000};
    static constexpr uint32_t kOverTimesT[] = {0x3f800000, 0x3f800000, 0x3fc00000, 0x3f800000};
    static constexpr uint32_t kOverPlus[] = {0x40000000, 0x3f800000, 0x3f800000, 0};
    numerator = t * simd::permute(table(kTimesT), n) - simd::permute(table(kLess), n);
    denominator = t * simd::permute(table(kOverTimesT), n) + simd::permute(table(kOverPlus), n);
    high = simd::permute(table(kHigh), n);
    low = simd::permute(table(kLow), n);
  } else {
    const M below0_6875 = t < 0.6875f;
    const M below1_1875 = t < 1.1875f;
    const M below2_4375 = t < 2.4375f;
    // The reduction: atan(t) = atan(c) + atan((t - c) / (1 + c·t)) for c = 0.5, 1, 1.5, inf.
    numerator = below0_6875
                    ? (t + t) - 1.0f
                    : (below1_1875 ? t - 1.0f : (below2_4375 ? t - 1.5f : constant<F>(0xbf800000)));
    denominator =
        below0_6875 ? t + 2.0f : (below1_1875 ? t + 1.0f : (below2_4375 ? t * 1.5f + 1.0f : t));
    high = below0_6875   ? constant<F>(kHigh[0])
           : below1_1875 ? constant<F>(kHigh[1])
           : below2_4375 ? constant<F>(kHigh[2])
                         : constant<F>(kHigh[3]);
    low = below0_6875   ? constant<F>(kLow[0])
          : below1_1875 ? constant<F>(kLow[1])
          : below2_4375 ? constant<F>(kLow[2])
                        : constant<F>(kLow[3]);
  }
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

  const F atanOfT = below0_4375 ? reduced - u : high - ((u - low) - reduced);

  // The quadrant, from the signs.
  const F corrected = atanOfT + constant<F>(kMinusPiLow);
  F result = xNegative ? (yNegative ? corrected - constant<F>(kPi) : constant<F>(kPi) - corrected)
                       : (yNegative ? (F)((M)atanOfT ^ (M{} + static_cast<int32_t>(0x80000000)))
                                    : atanOfT);
  if (!simd::anyLane(special))
    return result;

  const M iy = hy & 0x7fffffff, ix = hx & 0x7fffffff;
  const M infinity = M{} + 0x7f800000;
  // y = ±0, x not NaN nor 1: ±0 for x > 0 (or +0), ±pi for x < 0.
  const M zeroY = (iy == 0) & (ix <= infinity) & ~xIsOne;
  const F zeroYResult = xNegative ? (yNegative ? constant<F>(kMinusPi) - constant<F>(kTiny)
                                               : constant<F>(kTiny) + constant<F>(kPi))
                                  : y;
  // x = ±0, y neither zero nor NaN: ±pi/2.
  const M zeroX = (ix == 0) & (iy != 0) & (iy <= infinity);
  const F zeroXResult = yNegative ? constant<F>(kMinusHalfPi) - constant<F>(kTiny)
                                  : constant<F>(kTiny) + constant<F>(kHalfPi);
  result = zeroY ? zeroYResult : (zeroX ? zeroXResult : result);

  const M scalar = special & ~(zeroY | zeroX);
  if (simd::anyLane(scalar)) {
    for (std::size_t k = 0; k < kWidth; ++k) {
      if (scalar[k])
        result[k] = HXFilter::arcTangent(y[k], x[k]);
    }
  }
  return result;
}

} // namespace

} // namespace HXFilter::RGBCURVES_SIMD_NS
