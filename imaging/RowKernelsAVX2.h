// The AVX2 twin of RowKernelsSSE2.h: eight pixels at a time, two to a register (pixel 2i in
// the low 128-bit lane of register i, pixel 2i + 1 in the high one), each lane doing on its
// pixel what the SSE2 twin does on one, so that every result has the plain kernel's bits.
#pragma once

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/EncodeSSE2.h"
#include "imaging/RoundingMode.h"
#include "imaging/RowKernels.h"
#include "imaging/SplitReciprocal.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {
namespace vec256 {

struct Octet {
  __m256 p[4];
};

// One constant per channel, the same in both pixels of a register.
inline __m256 perChannel(float c0, float c1, float c2, float c3) {
  return _mm256_setr_ps(c0, c1, c2, c3, c0, c1, c2, c3);
}

template <class L> inline __m256 scales() {
  return perChannel(float(L::Ch0::kScale), float(L::Ch1::kScale), float(L::Ch2::kScale),
                    float(L::Ch3::kScale));
}

template <class L> inline __m256i zeroCodes() {
  return _mm256_setr_epi32(L::Ch0::kZeroCode, L::Ch1::kZeroCode, L::Ch2::kZeroCode,
                           L::Ch3::kZeroCode, L::Ch0::kZeroCode, L::Ch1::kZeroCode,
                           L::Ch2::kZeroCode, L::Ch3::kZeroCode);
}

// (code − zero) / scale, as the SSE2 twin's codesToFloats.
template <class L> inline __m256 codesToFloats(__m256i codes, bool nearest) {
  const __m256 n = _mm256_cvtepi32_ps(_mm256_sub_epi32(codes, zeroCodes<L>()));
  if constexpr (kDecodesBySplitReciprocal<L>) {
    if (nearest)
      return _mm256_add_ps(_mm256_mul_ps(n, perChannel(SplitReciprocal<typename L::Ch0>::hi,
                                                       SplitReciprocal<typename L::Ch1>::hi,
                                                       SplitReciprocal<typename L::Ch2>::hi,
                                                       SplitReciprocal<typename L::Ch3>::hi)),
                           _mm256_mul_ps(n, perChannel(SplitReciprocal<typename L::Ch0>::lo,
                                                       SplitReciprocal<typename L::Ch1>::lo,
                                                       SplitReciprocal<typename L::Ch2>::lo,
                                                       SplitReciprocal<typename L::Ch3>::lo)));
  }
  return _mm256_div_ps(n, scales<L>());
}

template <class L> inline Octet load(const typename L::T *p, bool nearest) {
  Octet q;
  for (int i = 0; i < 4; ++i) {
    if constexpr (L::Ch0::kIsFloat)
      q.p[i] = _mm256_loadu_ps(p + 8 * i);
    else if constexpr (sizeof(typename L::T) == 1)
      q.p[i] = codesToFloats<L>(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8 * i))),
          nearest);
    else
      q.p[i] = codesToFloats<L>(
          _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8 * i))),
          nearest);
  }
  return q;
}

// IntegerChannel::fromFloat in double, a pixel per half, as the SSE2 twin's quantise.
template <class L> inline __m256i quantise(__m256 pixels) {
  pixels = _mm256_and_ps(pixels, _mm256_cmp_ps(pixels, pixels, _CMP_ORD_Q)); // NaN → 0.0f
  const __m256d scale =
      _mm256_setr_pd(L::Ch0::kScale, L::Ch1::kScale, L::Ch2::kScale, L::Ch3::kScale);
  const __m256d zero =
      _mm256_setr_pd(L::Ch0::kZeroCode, L::Ch1::kZeroCode, L::Ch2::kZeroCode, L::Ch3::kZeroCode);
  const __m256d maxCode =
      _mm256_setr_pd(L::Ch0::kMaxCode, L::Ch1::kMaxCode, L::Ch2::kMaxCode, L::Ch3::kMaxCode);
  const auto pixel = [&](__m128 v) {
    __m256d s = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(v), scale), zero);
    s = _mm256_max_pd(s, _mm256_setzero_pd());
    s = _mm256_min_pd(s, maxCode);
    return _mm256_cvtpd_epi32(s);
  };
  return _mm256_setr_m128i(pixel(_mm256_castps256_ps128(pixels)),
                           pixel(_mm256_extractf128_ps(pixels, 1)));
}

// The SSE2 twin's quantiseSingle on two pixels (EncodeSSE2.h says why it is exact).
template <class L> inline __m256i quantiseSingle(__m256 pixels, __m256 &ties) {
  if constexpr (sse2::kHasOffset<L>)
    pixels = _mm256_and_ps(pixels, _mm256_cmp_ps(pixels, pixels, _CMP_ORD_Q));
  __m256 t = _mm256_mul_ps(pixels, scales<L>());
  t = _mm256_max_ps(t, perChannel(float(-L::Ch0::kZeroCode), float(-L::Ch1::kZeroCode),
                                  float(-L::Ch2::kZeroCode), float(-L::Ch3::kZeroCode)));
  t = _mm256_min_ps(t, perChannel(float(L::Ch0::kMaxCode - L::Ch0::kZeroCode),
                                  float(L::Ch1::kMaxCode - L::Ch1::kZeroCode),
                                  float(L::Ch2::kMaxCode - L::Ch2::kZeroCode),
                                  float(L::Ch3::kMaxCode - L::Ch3::kZeroCode)));
  const __m256i rounded = _mm256_cvtps_epi32(t);
  const __m256 off = _mm256_sub_ps(t, _mm256_cvtepi32_ps(rounded));
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), off);
  ties = _mm256_or_ps(ties, _mm256_cmp_ps(magnitude, _mm256_set1_ps(0.5f), _CMP_EQ_OQ));
  if constexpr (sse2::kHasOffset<L>)
    return _mm256_add_epi32(rounded, zeroCodes<L>());
  else
    return rounded;
}

// nearest: as in the SSE2 twin's store.
template <class L> inline void store(const Octet &q, typename L::T *p, bool nearest) {
  if constexpr (L::Ch0::kIsFloat) {
    for (int i = 0; i < 4; ++i)
      _mm256_storeu_ps(p + 8 * i, q.p[i]);
  } else {
    __m256i c[4];
    bool exact = false;
    if (nearest) {
      __m256 ties = _mm256_setzero_ps();
      for (int i = 0; i < 4; ++i)
        c[i] = quantiseSingle<L>(q.p[i], ties);
      exact = _mm256_testz_ps(ties, ties) != 0;
    }
    if (!exact) {
      for (int i = 0; i < 4; ++i)
        c[i] = quantise<L>(q.p[i]);
    }
    // Codes are 0..MaxCode already: the saturating packs only narrow. They work within 128-bit
    // lanes, which the permutes put back in pixel order.
    if constexpr (sizeof(typename L::T) == 1) {
      const __m256i bytes =
          _mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i *>(p),
          _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    } else {
      for (int i = 0; i < 2; ++i)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(p + 16 * i),
            _mm256_permute4x64_epi64(_mm256_packus_epi32(c[2 * i], c[2 * i + 1]), 0xD8));
    }
  }
}

inline __m256 weighted(const float m[3], __m256 a, __m256 b, __m256 c) {
  return _mm256_add_ps(
      _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[0]), a), _mm256_mul_ps(_mm256_set1_ps(m[1]), b)),
      _mm256_mul_ps(_mm256_set1_ps(m[2]), c));
}

// _MM_TRANSPOSE4_PS in each 128-bit lane.
inline void transpose(Octet &q) {
  const __m256 t0 = _mm256_unpacklo_ps(q.p[0], q.p[1]), t1 = _mm256_unpackhi_ps(q.p[0], q.p[1]);
  const __m256 t2 = _mm256_unpacklo_ps(q.p[2], q.p[3]), t3 = _mm256_unpackhi_ps(q.p[2], q.p[3]);
  q.p[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  q.p[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
  q.p[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  q.p[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// On channel planes: c0, c1, c2 are B, G, R or Cr, Cb, Y.
template <Space S> inline void yccToBGRA(__m256 &c0, __m256 &c1, __m256 &c2) {
  const InverseMatrix &m = S == Space::YCC601 ? kInverse601 : kInverse709;
  const __m256 cr = c0, cb = c1, y = c2;
  c0 = weighted(m.b, y, cb, cr);
  c1 = weighted(m.g, y, cb, cr);
  c2 = weighted(m.r, y, cb, cr);
}

template <Space S> inline void bgraToYcc(__m256 &c0, __m256 &c1, __m256 &c2) {
  const ForwardMatrix &m = S == Space::YCC601 ? kForward601 : kForward709;
  const __m256 b = c0, g = c1, r = c2;
  c0 = weighted(m.cr, r, g, b);
  c1 = weighted(m.cb, r, g, b);
  c2 = weighted(m.y, r, g, b);
}

template <Space From, Space To> inline void changeSpace(Octet &q) {
  if constexpr (From != To) {
    transpose(q);
    if constexpr (From != Space::BGRA)
      yccToBGRA<From>(q.p[0], q.p[1], q.p[2]);
    if constexpr (To != Space::BGRA)
      bgraToYcc<To>(q.p[0], q.p[1], q.p[2]);
    transpose(q);
  }
}

// Whole groups of eight pixels here; the last width % 8 go through the plain kernel.
template <class In, class Out>
void convertRow(const void *__restrict source, void *__restrict destination, std::size_t width) {
  const typename In::T *s = static_cast<const typename In::T *>(source);
  typename Out::T *d = static_cast<typename Out::T *>(destination);
  const std::size_t grouped = width & ~std::size_t{7};
  const bool nearest = roundsToNearest();
  for (std::size_t x = 0; x < grouped; x += 8) {
    Octet q = load<In>(s + 4 * x, nearest);
    changeSpace<In::space, Out::space>(q);
    store<Out>(q, d + 4 * x, nearest);
  }
  hximaging::convertRow<In, Out>(s + 4 * grouped, d + 4 * grouped, width - grouped);
}

template <class L> constexpr RowSet rowSetOf(int32_t number) {
  return {number, &convertRow<L, BGRAFloatLayout>, &convertRow<L, VUYA601FloatLayout>,
          &convertRow<BGRAFloatLayout, L>};
}

} // namespace vec256
} // namespace HX_IMAGING_KERNELS
} // namespace hximaging

#endif
