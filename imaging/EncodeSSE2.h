// Encoding a pixel's four channels to integer codes in single precision with the bits of
// IntegerChannel::fromFloat, which works in double; valid only while SSE rounds to nearest.
//
// Why the bits agree: let p = v·Scale, exact, and t = fl(p), the float nearest p. Rounding to
// an integer changes its result only at half-integers, and every half-integer below 2^23 is a
// float. When t is not a half-integer, neither is p (a half-integer p would be a float, so
// t = p), and no half-integer h lies strictly between p and t (h would be a float nearer p than
// t): round(t) = round(p). The clamps to 0..MaxCode (to −ZeroCode..MaxCode − ZeroCode before
// the offset is added) have integer bounds, so they commute with rounding, and past 2^23 both
// sides clamp. When t is a half-integer the caller takes the double path for the pixel.
// Flushed denormals (DAZ, FTZ) change only values far below 0.5, which round to 0 either way.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include "imaging/RowKernels.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {
namespace sse2 {

template <class L>
inline constexpr bool kHasOffset = L::Ch0::kZeroCode != 0 || L::Ch1::kZeroCode != 0 ||
                                   L::Ch2::kZeroCode != 0 || L::Ch3::kZeroCode != 0;

// The codes of one pixel; lanes whose scaled value is a half-integer are or-ed into ties.
template <class L> inline __m128i quantiseSingle(__m128 pixel, __m128 &ties) {
  // A NaN encodes to the zero code: 0 here when there is an offset. Without one, maxps below,
  // which gives its second operand when the first is a NaN, makes it 0.
  if constexpr (kHasOffset<L>)
    pixel = _mm_and_ps(pixel, _mm_cmpord_ps(pixel, pixel));
  __m128 t = _mm_mul_ps(pixel, _mm_setr_ps(float(L::Ch0::kScale), float(L::Ch1::kScale),
                                           float(L::Ch2::kScale), float(L::Ch3::kScale)));
  t = _mm_max_ps(t, _mm_setr_ps(float(-L::Ch0::kZeroCode), float(-L::Ch1::kZeroCode),
                                float(-L::Ch2::kZeroCode), float(-L::Ch3::kZeroCode)));
  t = _mm_min_ps(t, _mm_setr_ps(float(L::Ch0::kMaxCode - L::Ch0::kZeroCode),
                                float(L::Ch1::kMaxCode - L::Ch1::kZeroCode),
                                float(L::Ch2::kMaxCode - L::Ch2::kZeroCode),
                                float(L::Ch3::kMaxCode - L::Ch3::kZeroCode)));
  const __m128i rounded = _mm_cvtps_epi32(t);
  // t − round(t) is exact (both within half a unit of each other), ±0.5 only at a tie.
  const __m128 off = _mm_sub_ps(t, _mm_cvtepi32_ps(rounded));
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), off);
  ties = _mm_or_ps(ties, _mm_cmpeq_ps(magnitude, _mm_set1_ps(0.5f)));
  if constexpr (kHasOffset<L>)
    return _mm_add_epi32(rounded, _mm_setr_epi32(L::Ch0::kZeroCode, L::Ch1::kZeroCode,
                                                 L::Ch2::kZeroCode, L::Ch3::kZeroCode));
  else
    return rounded;
}

} // namespace sse2
} // namespace HX_IMAGING_KERNELS
} // namespace hximaging

#endif
