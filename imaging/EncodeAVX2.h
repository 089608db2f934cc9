// Float BGRA rows to the full-range integer formats ("bgra", "Bgra") with AVX2. Every channel
// there has one coding with no offset, so a row is one run of 4·width values, encoded eight at
// a time in single precision while SSE rounds to nearest (EncodeSSE2.h says why that gives the
// bits of IntegerChannel::fromFloat). Eight values with a half-integer among their scaled ones,
// and every value under another rounding mode, are encoded in double as fromFloat does.
#pragma once

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "imaging/RoundingMode.h"
#include "imaging/RowKernels.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {
namespace vec256 { // 256-bit kernels: the AVX2 set, which the AVX-512 one includes

// v·Scale in single precision, at most MaxCode; lanes at a half-integer set ties. minps gives
// its second operand, here the value, when one is a NaN: a NaN, like a value below zero, then
// converts to a negative integer (0x80000000 for a NaN or past the range), which the saturating
// packs of storeCodes make 0, the zero code. A tie found below zero only costs time.
template <class C> inline __m256 scaled(__m256 v, __m256 &ties) {
  const __m256 t = _mm256_min_ps(_mm256_set1_ps(float(C::kMaxCode)),
                                 _mm256_mul_ps(v, _mm256_set1_ps(float(C::kScale))));
  // For t ≥ 0, t − floor(t) is exact.
  const __m256 fraction =
      _mm256_sub_ps(t, _mm256_round_ps(t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  ties = _mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_EQ_OQ);
  return t;
}

// fromFloat itself on eight lanes: the product in double, clamped, rounded as the mode says
// (cvtpd2dq, like the plain kernel's adding and subtracting of 1.5·2^52).
template <class C> inline __m256i codesInDouble(__m256 v) {
  const __m256d scale = _mm256_set1_pd(C::kScale), maxCode = _mm256_set1_pd(C::kMaxCode);
  const auto four = [&](__m128 half) {
    __m256d s = _mm256_mul_pd(_mm256_cvtps_pd(half), scale);
    s = _mm256_max_pd(s, _mm256_setzero_pd()); // a NaN too: maxpd then gives its second operand
    s = _mm256_min_pd(s, maxCode);
    return _mm256_cvtpd_epi32(s);
  };
  return _mm256_setr_m128i(four(_mm256_castps256_ps128(v)), four(_mm256_extractf128_ps(v, 1)));
}

// 32 codes to memory, in order, those below 0 as 0; packs work within 128-bit lanes, hence
// the permutes.
inline void storeCodes(const __m256i c[4], uint8_t *d) {
  const __m256i words01 = _mm256_packs_epi32(c[0], c[1]), words23 = _mm256_packs_epi32(c[2], c[3]);
  const __m256i bytes = _mm256_packus_epi16(words01, words23);
  _mm256_storeu_si256(
      reinterpret_cast<__m256i *>(d),
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

inline void storeCodes(const __m256i c[4], uint16_t *d) {
  for (int i = 0; i < 2; ++i) {
    const __m256i words = _mm256_packus_epi32(c[2 * i], c[2 * i + 1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 16 * i),
                        _mm256_permute4x64_epi64(words, 0xD8));
  }
}

// Whole groups of eight pixels; the last width % 8 go through the plain kernel.
template <class L>
void encodeRow(const void *__restrict source, void *__restrict destination, std::size_t width) {
  using C = typename L::Ch0;
  static_assert(std::is_same_v<C, typename L::Ch1> && std::is_same_v<C, typename L::Ch2> &&
                    std::is_same_v<C, typename L::Ch3> && C::kZeroCode == 0 &&
                    L::space == Space::BGRA,
                "one coding without offset for every channel");
  const float *s = static_cast<const float *>(source);
  typename L::T *d = static_cast<typename L::T *>(destination);
  const std::size_t grouped = width & ~std::size_t{7};
  const bool nearest = roundsToNearest();
  for (std::size_t x = 0; x < 4 * grouped; x += 32) {
    __m256 v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = _mm256_loadu_ps(s + x + 8 * i);
    __m256i c[4];
    if (nearest) {
      __m256 ties[4];
      for (int i = 0; i < 4; ++i)
        c[i] = _mm256_cvtps_epi32(scaled<C>(v[i], ties[i]));
      const __m256 any =
          _mm256_or_ps(_mm256_or_ps(ties[0], ties[1]), _mm256_or_ps(ties[2], ties[3]));
      if (!_mm256_testz_ps(any, any)) {
        for (int i = 0; i < 4; ++i)
          if (!_mm256_testz_ps(ties[i], ties[i]))
            c[i] = codesInDouble<C>(v[i]);
      }
    } else {
      for (int i = 0; i < 4; ++i)
        c[i] = codesInDouble<C>(v[i]);
    }
    storeCodes(c, d + x);
  }
  hximaging::convertRow<BGRAFloatLayout, L>(s + 4 * grouped, d + 4 * grouped, width - grouped);
}

} // namespace vec256
} // namespace HX_IMAGING_KERNELS
} // namespace hximaging

#endif
