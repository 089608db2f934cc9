// The SSE2 twin of RowKernels.h: four pixels at a time, the same operations in the same order
// on each lane, so that every result has the bits of the plain kernel (a test holds them to
// it). Decoding and encoding work on whole pixels with a constant per channel lane; only the
// matrices need the channels apart, and get them by a 4×4 transpose.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/EncodeSSE2.h"
#include "imaging/RoundingMode.h"
#include "imaging/RowKernels.h"
#include "imaging/SplitReciprocal.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {
namespace sse2 {

// Four pixels, one per register, each in the layout's channel order.
struct Quad {
  __m128 p[4];
};

template <class L> inline __m128i zeroCodes() {
  return _mm_setr_epi32(L::Ch0::kZeroCode, L::Ch1::kZeroCode, L::Ch2::kZeroCode, L::Ch3::kZeroCode);
}

template <class L> inline __m128 scales() {
  return _mm_setr_ps(float(L::Ch0::kScale), float(L::Ch1::kScale), float(L::Ch2::kScale),
                     float(L::Ch3::kScale));
}

// (code − zero) / scale, as IntegerChannel::toFloat; by the split reciprocal where that gives
// the same bits and SSE rounds to nearest (SplitReciprocal.h).
template <class L> inline __m128 codesToFloats(__m128i codes, bool nearest) {
  const __m128 n = _mm_cvtepi32_ps(_mm_sub_epi32(codes, zeroCodes<L>()));
  if constexpr (kDecodesBySplitReciprocal<L>) {
    if (nearest)
      return _mm_add_ps(_mm_mul_ps(n, _mm_setr_ps(SplitReciprocal<typename L::Ch0>::hi,
                                                  SplitReciprocal<typename L::Ch1>::hi,
                                                  SplitReciprocal<typename L::Ch2>::hi,
                                                  SplitReciprocal<typename L::Ch3>::hi)),
                        _mm_mul_ps(n, _mm_setr_ps(SplitReciprocal<typename L::Ch0>::lo,
                                                  SplitReciprocal<typename L::Ch1>::lo,
                                                  SplitReciprocal<typename L::Ch2>::lo,
                                                  SplitReciprocal<typename L::Ch3>::lo)));
  }
  return _mm_div_ps(n, scales<L>());
}

template <class L> inline Quad load(const typename L::T *p, bool nearest) {
  Quad q;
  if constexpr (L::Ch0::kIsFloat) {
    for (int i = 0; i < 4; ++i)
      q.p[i] = _mm_loadu_ps(p + 4 * i);
  } else {
    const __m128i zero = _mm_setzero_si128();
    __m128i words[2]; // pixels 0–1 and 2–3 as 16-bit codes
    if constexpr (sizeof(typename L::T) == 1) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      words[0] = _mm_unpacklo_epi8(bytes, zero);
      words[1] = _mm_unpackhi_epi8(bytes, zero);
    } else {
      words[0] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      words[1] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    }
    for (int i = 0; i < 2; ++i) {
      q.p[2 * i] = codesToFloats<L>(_mm_unpacklo_epi16(words[i], zero), nearest);
      q.p[2 * i + 1] = codesToFloats<L>(_mm_unpackhi_epi16(words[i], zero), nearest);
    }
  }
  return q;
}

// IntegerChannel::fromFloat on two lanes in double: v·scale + zero, clamp to 0..max, round to
// an integer. cvtpd2dq rounds as the current rounding mode says, as the plain kernel's
// adding and subtracting of 1.5·2^52 does, so the two agree in every mode.
inline __m128i floatsToCodes(__m128d v, __m128d scale, __m128d zero, __m128d maxCode) {
  __m128d s = _mm_add_pd(_mm_mul_pd(v, scale), zero);
  s = _mm_max_pd(s, _mm_setzero_pd()); // maxpd(a, b) is a > b ? a : b, as the plain clamp
  s = _mm_min_pd(s, maxCode);          // minpd(a, b) is a < b ? a : b
  return _mm_cvtpd_epi32(s);
}

template <class L> inline __m128i quantise(__m128 pixel) {
  // A NaN becomes 0.0f, which encodes to the zero code as the plain kernel's NaN does.
  pixel = _mm_and_ps(pixel, _mm_cmpord_ps(pixel, pixel));
  const __m128d lo = _mm_cvtps_pd(pixel);
  const __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(pixel, pixel));
  const __m128i codesLo = floatsToCodes(lo, _mm_setr_pd(L::Ch0::kScale, L::Ch1::kScale),
                                        _mm_setr_pd(L::Ch0::kZeroCode, L::Ch1::kZeroCode),
                                        _mm_setr_pd(L::Ch0::kMaxCode, L::Ch1::kMaxCode));
  const __m128i codesHi = floatsToCodes(hi, _mm_setr_pd(L::Ch2::kScale, L::Ch3::kScale),
                                        _mm_setr_pd(L::Ch2::kZeroCode, L::Ch3::kZeroCode),
                                        _mm_setr_pd(L::Ch2::kMaxCode, L::Ch3::kMaxCode));
  return _mm_unpacklo_epi64(codesLo, codesHi);
}

// nearest: SSE rounds to nearest, so the single-precision encoding holds (EncodeSSE2.h) unless a
// channel's scaled value is a half-integer; the four pixels then take the double one.
template <class L> inline void store(const Quad &q, typename L::T *p, bool nearest) {
  if constexpr (L::Ch0::kIsFloat) {
    for (int i = 0; i < 4; ++i)
      _mm_storeu_ps(p + 4 * i, q.p[i]);
  } else {
    __m128i c[4];
    bool exact = false;
    if (nearest) {
      __m128 ties = _mm_setzero_ps();
      for (int i = 0; i < 4; ++i)
        c[i] = quantiseSingle<L>(q.p[i], ties);
      exact = _mm_movemask_ps(ties) == 0;
    }
    if (!exact) {
      for (int i = 0; i < 4; ++i)
        c[i] = quantise<L>(q.p[i]);
    }
    if constexpr (sizeof(typename L::T) == 1) {
      // Codes are 0..255 already: the saturating packs only narrow.
      const __m128i bytes =
          _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), bytes);
    } else {
      // SSE2 packs only to signed 16 bits: shift 0..65535 down by 32768 and back.
      const __m128i shift32 = _mm_set1_epi32(32768);
      const __m128i shift16 = _mm_set1_epi16(-32768);
      const __m128i w0 =
          _mm_packs_epi32(_mm_sub_epi32(c[0], shift32), _mm_sub_epi32(c[1], shift32));
      const __m128i w1 =
          _mm_packs_epi32(_mm_sub_epi32(c[2], shift32), _mm_sub_epi32(c[3], shift32));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_xor_si128(w0, shift16));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 8), _mm_xor_si128(w1, shift16));
    }
  }
}

inline __m128 weighted(const float m[3], __m128 a, __m128 b, __m128 c) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), a), _mm_mul_ps(_mm_set1_ps(m[1]), b)),
                    _mm_mul_ps(_mm_set1_ps(m[2]), c));
}

// On channel planes: c0, c1, c2 are B, G, R or Cr, Cb, Y.
template <Space S> inline void yccToBGRA(__m128 &c0, __m128 &c1, __m128 &c2) {
  const InverseMatrix &m = S == Space::YCC601 ? kInverse601 : kInverse709;
  const __m128 cr = c0, cb = c1, y = c2;
  c0 = weighted(m.b, y, cb, cr);
  c1 = weighted(m.g, y, cb, cr);
  c2 = weighted(m.r, y, cb, cr);
}

template <Space S> inline void bgraToYcc(__m128 &c0, __m128 &c1, __m128 &c2) {
  const ForwardMatrix &m = S == Space::YCC601 ? kForward601 : kForward709;
  const __m128 b = c0, g = c1, r = c2;
  c0 = weighted(m.cr, r, g, b);
  c1 = weighted(m.cb, r, g, b);
  c2 = weighted(m.y, r, g, b);
}

template <Space From, Space To> inline void changeSpace(Quad &q) {
  if constexpr (From != To) {
    _MM_TRANSPOSE4_PS(q.p[0], q.p[1], q.p[2], q.p[3]);
    if constexpr (From != Space::BGRA)
      yccToBGRA<From>(q.p[0], q.p[1], q.p[2]);
    if constexpr (To != Space::BGRA)
      bgraToYcc<To>(q.p[0], q.p[1], q.p[2]);
    _MM_TRANSPOSE4_PS(q.p[0], q.p[1], q.p[2], q.p[3]);
  }
}

// Whole groups of four pixels here; the last width % 4 go through the plain kernel, which gives
// the same bits per pixel.
template <class In, class Out>
void convertRow(const void *__restrict source, void *__restrict destination, std::size_t width) {
  const typename In::T *s = static_cast<const typename In::T *>(source);
  typename Out::T *d = static_cast<typename Out::T *>(destination);
  const std::size_t grouped = width & ~std::size_t{3};
  const bool nearest = roundsToNearest();
  for (std::size_t x = 0; x < grouped; x += 4) {
    Quad q = load<In>(s + 4 * x, nearest);
    changeSpace<In::space, Out::space>(q);
    store<Out>(q, d + 4 * x, nearest);
  }
  hximaging::convertRow<In, Out>(s + 4 * grouped, d + 4 * grouped, width - grouped);
}

template <class L> constexpr RowSet rowSetOf(int32_t number) {
  return {number, &convertRow<L, BGRAFloatLayout>, &convertRow<L, VUYA601FloatLayout>,
          &convertRow<BGRAFloatLayout, L>};
}

} // namespace sse2
} // namespace HX_IMAGING_KERNELS
} // namespace hximaging

#endif
