// The few lane operations whose instructions differ per architecture, on GCC vector types of
// floats (F), 32-bit integers (M, comparison masks among them: each lane 0 or all ones) and
// bytes (B); everything else the twins write in the vector extensions' own operators. Each
// operation has x86's semantics on every architecture (out-of-range conversions, the rounding
// mode, a table index with its top bit set), so a twin gives the same bits wherever it runs.
// x86 takes the SSE2, AVX, AVX2 or AVX-512 form by the vector's size and the translation
// unit's target; aarch64 takes NEON's; any other processor a lane-by-lane form.
#pragma once

#ifndef RGBCURVES_SIMD_NS
#define RGBCURVES_SIMD_NS baseline
#endif

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#else
#include <cfenv>
#include <cmath>
#if defined(__aarch64__)
#include <arm_neon.h>
#endif
#endif

namespace simd {
inline namespace RGBCURVES_SIMD_NS {

// The widest vector, in bytes, whose float operations are one instruction here.
#if defined(__AVX512F__)
inline constexpr std::size_t kNativeBytes = 64;
#elif defined(__AVX__)
inline constexpr std::size_t kNativeBytes = 32;
#else
inline constexpr std::size_t kNativeBytes = 16;
#endif
// Floats per native vector: the lanes of a twin built for this translation unit's target.
inline constexpr int kNativeFloats = static_cast<int>(kNativeBytes / 4);

// The widest vector, in bytes, whose byte table lookup (byteTable) is one instruction here;
// 0 where there is none (SSE2 alone, other processors).
#if defined(__AVX512BW__)
inline constexpr std::size_t kByteTableBytes = 64;
#elif defined(__AVX2__)
inline constexpr std::size_t kByteTableBytes = 32;
#elif defined(__SSSE3__) || defined(__ARM_NEON)
inline constexpr std::size_t kByteTableBytes = 16;
#else
inline constexpr std::size_t kByteTableBytes = 0;
#endif

namespace lanes {
template <class V> using Lane = std::remove_cvref_t<decltype(std::declval<V>()[0])>;
template <class V> inline constexpr int kCount = static_cast<int>(sizeof(V) / sizeof(Lane<V>));
// The 32-bit integer vector of as many lanes as F.
template <std::size_t Bytes> struct Ints {
  typedef int32_t type __attribute__((vector_size(Bytes)));
};
template <class F> using IntsOf = typename Ints<sizeof(F)>::type;
} // namespace lanes

// The correctly rounded square root of each lane.
template <class F> inline F squareRoot(F v) {
#if defined(__x86_64__)
  if constexpr (sizeof(F) == 64)
    return (F)_mm512_maskz_sqrt_ps(0xFFFF, (__m512)v); // every lane; no undefined source
  else if constexpr (sizeof(F) == 32)
    return (F)_mm256_sqrt_ps((__m256)v);
  else
    return (F)_mm_sqrt_ps((__m128)v);
#elif defined(__aarch64__)
  static_assert(sizeof(F) == 16);
  return (F)vsqrtq_f32((float32x4_t)v);
#else
  for (int k = 0; k < lanes::kCount<F>; ++k)
    v[k] = std::sqrt(v[k]);
  return v;
#endif
}

// Each lane rounded to an integer as the rounding mode says; 0x80000000 for NaN and values out
// of the 32-bit range (cvtps2dq).
template <class F> inline lanes::IntsOf<F> roundToInt(F v) {
  using M = lanes::IntsOf<F>;
#if defined(__x86_64__)
  if constexpr (sizeof(F) == 64)
    return (M)_mm512_maskz_cvtps_epi32(0xFFFF, (__m512)v);
  else if constexpr (sizeof(F) == 32)
    return (M)_mm256_cvtps_epi32((__m256)v);
  else
    return (M)_mm_cvtps_epi32((__m128)v);
#else
#if defined(__aarch64__)
  static_assert(sizeof(F) == 16);
  const F rounded = (F)vrndiq_f32((float32x4_t)v); // by the FPCR's mode
#else
  F rounded = v;
  for (int k = 0; k < lanes::kCount<F>; ++k)
    rounded[k] = std::nearbyint(v[k]);
#endif
  const M inRange = (rounded >= -0x1p31f) & (rounded < 0x1p31f);
  const M converted = __builtin_convertvector(inRange ? rounded : F{}, M);
  return inRange ? converted : M{} + INT32_MIN;
#endif
}

// Each lane truncated towards zero; 0x80000000 for NaN and out of range (cvttps2dq).
template <class F> inline lanes::IntsOf<F> truncateToInt(F v) {
  using M = lanes::IntsOf<F>;
#if defined(__x86_64__)
  if constexpr (sizeof(F) == 64)
    return (M)_mm512_maskz_cvttps_epi32(0xFFFF, (__m512)v);
  else if constexpr (sizeof(F) == 32)
    return (M)_mm256_cvttps_epi32((__m256)v);
  else
    return (M)_mm_cvttps_epi32((__m128)v);
#else
  const M inRange = (v > -0x1p31f - 1.0f) & (v < 0x1p31f);
  const M converted = __builtin_convertvector(inRange ? v : F{}, M);
  return inRange ? converted : M{} + INT32_MIN;
#endif
}

// Whether any lane of a mask is set.
template <class M> inline bool anyLane(M m) {
#if defined(__x86_64__)
  if constexpr (sizeof(M) == 64)
    return _mm512_test_epi32_mask((__m512i)m, (__m512i)m) != 0;
  else if constexpr (sizeof(M) == 32)
    return _mm256_movemask_ps((__m256)m) != 0;
  else
    return _mm_movemask_ps((__m128)m) != 0;
#elif defined(__aarch64__)
  static_assert(sizeof(M) == 16);
  return vmaxvq_u32((uint32x4_t)m) != 0;
#else
  for (int k = 0; k < lanes::kCount<M>; ++k)
    if (m[k] != 0)
      return true;
  return false;
#endif
}

// Bit k set when lane k of a mask is set (movmskps).
template <class M> inline uint32_t laneBits(M m) {
#if defined(__x86_64__)
  if constexpr (sizeof(M) == 64)
    return static_cast<uint32_t>(_mm512_movepi32_mask((__m512i)m));
  else if constexpr (sizeof(M) == 32)
    return static_cast<uint32_t>(_mm256_movemask_ps((__m256)m));
  else
    return static_cast<uint32_t>(_mm_movemask_ps((__m128)m));
#elif defined(__aarch64__)
  static_assert(sizeof(M) == 16);
  const uint32x4_t weights = {1, 2, 4, 8};
  return vaddvq_u32(vandq_u32((uint32x4_t)m, weights));
#else
  uint32_t bits = 0;
  for (int k = 0; k < lanes::kCount<M>; ++k)
    bits |= (m[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}

// Within each 16-byte block, byte k of the result is byte (index[k] & 15) of the table's same
// block, or 0 where index[k] has its top bit set (pshufb). One instruction up to
// kByteTableBytes; lane by lane beyond.
template <class B> inline B byteTable(B table, B index) {
  static_assert(sizeof(lanes::Lane<B>) == 1);
#if defined(__x86_64__)
  if constexpr (sizeof(B) == 64 && kByteTableBytes >= 64)
    return (B)_mm512_shuffle_epi8((__m512i)table, (__m512i)index);
  else if constexpr (sizeof(B) == 32 && kByteTableBytes >= 32)
    return (B)_mm256_shuffle_epi8((__m256i)table, (__m256i)index);
  else if constexpr (sizeof(B) == 16 && kByteTableBytes >= 16)
    return (B)_mm_shuffle_epi8((__m128i)table, (__m128i)index);
#elif defined(__aarch64__)
  if constexpr (sizeof(B) == 16) // an index of 16 or more gives 0: keep bit 7, drop 4 to 6
    return (B)vqtbl1q_u8((uint8x16_t)table, vandq_u8((uint8x16_t)index, vdupq_n_u8(0x8F)));
#endif
  B picked{};
  for (int k = 0; k < lanes::kCount<B>; ++k) {
    const int i = static_cast<uint8_t>(index[k]);
    picked[k] = (i & 0x80) != 0 ? 0 : table[(k & ~15) + (i & 15)];
  }
  return picked;
}

// A vector from memory of any alignment, and back.
template <class V, class T> inline V load(const T *p) {
  typedef V Unaligned __attribute__((aligned(alignof(T)), may_alias));
  return *reinterpret_cast<const Unaligned *>(p);
}
template <class V, class T> inline void store(V v, T *p) {
  typedef V Unaligned __attribute__((aligned(alignof(T)), may_alias));
  *reinterpret_cast<Unaligned *>(p) = v;
}

// kCount<M> codes of 8 or 16 bits from memory, each widened to its 32-bit lane (pmovzx). The
// AVX-512 forms here and below are the masked ones with every lane set: no undefined source.
template <class M, class Code> inline M widen(const Code *p) {
  static_assert(sizeof(lanes::Lane<M>) == 4 && (sizeof(Code) == 1 || sizeof(Code) == 2));
  constexpr int n = lanes::kCount<M>;
#if defined(__x86_64__)
  if constexpr (sizeof(M) == 64) {
    if constexpr (sizeof(Code) == 1)
      return (M)_mm512_maskz_cvtepu8_epi32(0xFFFF,
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    else
      return (M)_mm512_maskz_cvtepu16_epi32(
          0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
  } else if constexpr (sizeof(M) == 32) {
    if constexpr (sizeof(Code) == 1)
      return (M)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
    else
      return (M)_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
  } else {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (sizeof(Code) == 1) {
      int32_t four;
      __builtin_memcpy(&four, p, sizeof four);
      const __m128i bytes = _mm_cvtsi32_si128(four);
      return (M)_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    } else {
      return (M)_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero);
    }
  }
#elif defined(__aarch64__)
  static_assert(sizeof(M) == 16);
  if constexpr (sizeof(Code) == 1) {
    uint32_t four;
    __builtin_memcpy(&four, p, sizeof four);
    const uint8x8_t bytes = vreinterpret_u8_u32(vdup_n_u32(four));
    return (M)vmovl_u16(vget_low_u16(vmovl_u8(bytes)));
  } else {
    return (M)vmovl_u16(vld1_u16(p));
  }
#else
  M wide;
  for (int k = 0; k < n; ++k)
    wide[k] = p[k];
  return wide;
#endif
  (void)n;
}

// 4·kCount<M> codes from memory into four vectors, in order: as widen four times, SSE2's in
// fewer loads and unpacks.
template <class M, class Code> inline void widen(const Code *p, M (&wide)[4]) {
#if defined(__x86_64__)
  if constexpr (sizeof(M) == 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i words[2];
    if constexpr (sizeof(Code) == 1) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      words[0] = _mm_unpacklo_epi8(bytes, zero);
      words[1] = _mm_unpackhi_epi8(bytes, zero);
    } else {
      words[0] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      words[1] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    }
    for (int i = 0; i < 2; ++i) {
      wide[2 * i] = (M)_mm_unpacklo_epi16(words[i], zero);
      wide[2 * i + 1] = (M)_mm_unpackhi_epi16(words[i], zero);
    }
    return;
  }
#endif
  for (int i = 0; i < 4; ++i)
    wide[i] = widen<M>(p + lanes::kCount<M> * i);
}

// Four vectors of codes narrowed to memory in order (4·kCount<M> codes). With Clamp each code
// is saturated to 0..255 (Code uint8_t) or 0..65535 (uint16_t), below 0 (0x80000000 among
// them) giving 0; without, every code must be within that range already, which spares SSE2's
// 16-bit form two operations.
template <bool Clamp, class M, class Code> inline void narrowCodes(const M (&codes)[4], Code *p) {
  static_assert(sizeof(lanes::Lane<M>) == 4 && (sizeof(Code) == 1 || sizeof(Code) == 2));
#if defined(__x86_64__)
  if constexpr (sizeof(M) == 64) {
    for (int i = 0; i < 4; ++i) {
      __m512i positive = (__m512i)codes[i];
      if constexpr (Clamp)
        positive = _mm512_maskz_max_epi32(0xFFFF, positive, _mm512_setzero_si512());
      if constexpr (sizeof(Code) == 1)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 * i),
                         _mm512_maskz_cvtusepi32_epi8(0xFFFF, positive));
      else
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 16 * i),
                            _mm512_maskz_cvtusepi32_epi16(0xFFFF, positive));
    }
  } else if constexpr (sizeof(M) == 32) {
    // The packs work within 128-bit lanes; the permutes put the codes back in order.
    if constexpr (sizeof(Code) == 1) {
      const __m256i words01 = _mm256_packs_epi32((__m256i)codes[0], (__m256i)codes[1]);
      const __m256i words23 = _mm256_packs_epi32((__m256i)codes[2], (__m256i)codes[3]);
      const __m256i bytes = _mm256_packus_epi16(words01, words23);
      _mm256_storeu_si256(
          reinterpret_cast<__m256i *>(p),
          _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    } else {
      for (int i = 0; i < 2; ++i) {
        const __m256i words = _mm256_packus_epi32((__m256i)codes[2 * i], (__m256i)codes[2 * i + 1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 16 * i),
                            _mm256_permute4x64_epi64(words, 0xD8));
      }
    }
  } else {
    if constexpr (sizeof(Code) == 1) {
      const __m128i words01 = _mm_packs_epi32((__m128i)codes[0], (__m128i)codes[1]);
      const __m128i words23 = _mm_packs_epi32((__m128i)codes[2], (__m128i)codes[3]);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(words01, words23));
    } else {
      // SSE2 packs only to signed 16 bits: negatives to 0, then 0..65535 shifted down by 32768
      // and back.
      const __m128i zero = _mm_setzero_si128();
      const __m128i shift32 = _mm_set1_epi32(32768), shift16 = _mm_set1_epi16(-32768);
      const auto shifted = [&](__m128i c) {
        if constexpr (Clamp)
          c = _mm_and_si128(c, _mm_cmpgt_epi32(c, zero));
        return _mm_sub_epi32(c, shift32);
      };
      for (int i = 0; i < 2; ++i) {
        const __m128i words =
            _mm_packs_epi32(shifted((__m128i)codes[2 * i]), shifted((__m128i)codes[2 * i + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 8 * i), _mm_xor_si128(words, shift16));
      }
    }
  }
#elif defined(__aarch64__)
  static_assert(sizeof(M) == 16);
  const uint16x8_t words01 =
      vcombine_u16(vqmovun_s32((int32x4_t)codes[0]), vqmovun_s32((int32x4_t)codes[1]));
  const uint16x8_t words23 =
      vcombine_u16(vqmovun_s32((int32x4_t)codes[2]), vqmovun_s32((int32x4_t)codes[3]));
  if constexpr (sizeof(Code) == 1) {
    vst1q_u8(p, vcombine_u8(vqmovn_u16(words01), vqmovn_u16(words23)));
  } else {
    vst1q_u16(p, words01);
    vst1q_u16(p + 8, words23);
  }
#else
  constexpr int32_t highest = sizeof(Code) == 1 ? 255 : 65535;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < lanes::kCount<M>; ++k) {
      const int32_t c = codes[i][k];
      p[i * lanes::kCount<M> + k] = static_cast<Code>(c < 0 ? 0 : c > highest ? highest : c);
    }
#endif
}

template <class M, class Code> inline void narrow(const M (&codes)[4], Code *p) {
  narrowCodes<false>(codes, p);
}
template <class M, class Code> inline void narrowClamped(const M (&codes)[4], Code *p) {
  narrowCodes<true>(codes, p);
}

// Whether each lane is an odd multiple of 0.5: NaN and the infinities are not.
template <class F> inline lanes::IntsOf<F> isHalfInteger(F v) {
#if defined(__x86_64__) && defined(__SSE4_1__)
  F below;
  if constexpr (sizeof(F) == 64)
    below =
        (F)_mm512_maskz_roundscale_ps(0xFFFF, (__m512)v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  else if constexpr (sizeof(F) == 32)
    below = (F)_mm256_round_ps((__m256)v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  else
    below = (F)_mm_round_ps((__m128)v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  return v - below == 0.5f; // exact: a float and its floor are within one unit of each other
#elif defined(__aarch64__)
  static_assert(sizeof(F) == 16);
  return v - (F)vrndmq_f32((float32x4_t)v) == 0.5f;
#else
  // SSE2 has no floor: v − round(v), exact, is ±0.5 only at a half-integer (beyond the 32-bit
  // range round gives 0x80000000 and the difference is no half).
  using M = lanes::IntsOf<F>;
  const F off = v - __builtin_convertvector(roundToInt(v), F);
  return (F)((M)off & 0x7fffffff) == 0.5f;
#endif
}

// a > b ? a : b and a < b ? a : b lane by lane, of floats or doubles: b where either is a NaN
// (maxps, minps; NEON's own maximum and minimum would give the NaN).
template <class F> inline F maxOf(F a, F b) {
#if defined(__x86_64__)
  if constexpr (sizeof(lanes::Lane<F>) == 8) {
    if constexpr (sizeof(F) == 64)
      return (F)_mm512_maskz_max_pd(0xFF, (__m512d)a, (__m512d)b);
    else if constexpr (sizeof(F) == 32)
      return (F)_mm256_max_pd((__m256d)a, (__m256d)b);
    else
      return (F)_mm_max_pd((__m128d)a, (__m128d)b);
  } else if constexpr (sizeof(F) == 64) {
    return (F)_mm512_maskz_max_ps(0xFFFF, (__m512)a, (__m512)b);
  } else if constexpr (sizeof(F) == 32) {
    return (F)_mm256_max_ps((__m256)a, (__m256)b);
  } else {
    return (F)_mm_max_ps((__m128)a, (__m128)b);
  }
#else
  return a > b ? a : b;
#endif
}
template <class F> inline F minOf(F a, F b) {
#if defined(__x86_64__)
  if constexpr (sizeof(lanes::Lane<F>) == 8) {
    if constexpr (sizeof(F) == 64)
      return (F)_mm512_maskz_min_pd(0xFF, (__m512d)a, (__m512d)b);
    else if constexpr (sizeof(F) == 32)
      return (F)_mm256_min_pd((__m256d)a, (__m256d)b);
    else
      return (F)_mm_min_pd((__m128d)a, (__m128d)b);
  } else if constexpr (sizeof(F) == 64) {
    return (F)_mm512_maskz_min_ps(0xFFFF, (__m512)a, (__m512)b);
  } else if constexpr (sizeof(F) == 32) {
    return (F)_mm256_min_ps((__m256)a, (__m256)b);
  } else {
    return (F)_mm_min_ps((__m128)a, (__m128)b);
  }
#else
  return a < b ? a : b;
#endif
}

// Lane k of the result is element mask[k] of a and b side by side (vector extensions'
// two-operand shuffle). Clang has no __builtin_shuffle (the fuzzing build uses it): there the
// lanes are picked one by one, the same moves.
template <class V, class M> inline V shuffle(V a, V b, M mask) {
#if defined(__clang__)
  constexpr int n = lanes::kCount<V>;
  V picked;
  for (int k = 0; k < n; ++k)
    picked[k] = mask[k] < n ? a[mask[k]] : b[mask[k] - n];
  return picked;
#else
  return __builtin_shuffle(a, b, mask);
#endif
}

// Lane k of the result is element index[k] of table, the index taken modulo the lane count
// (the one-operand shuffle: vpermps with AVX2, which reads the index's low bits).
template <class V, class M> inline V permute(V table, M index) {
#if defined(__clang__)
  V picked;
  for (int k = 0; k < lanes::kCount<V>; ++k)
    picked[k] = table[index[k] & (lanes::kCount<V> - 1)];
  return picked;
#else
  return __builtin_shuffle(table, index);
#endif
}

// Whether the floating-point unit rounds to nearest, ties to even: read from MXCSR on x86 (the
// x87 control word that fegetround reads there does not govern SSE); elsewhere, FPCR on
// aarch64 among them, the C library's reading of the one control word.
inline bool roundsToNearest() {
#if defined(__x86_64__)
  return (_mm_getcsr() & _MM_ROUND_MASK) == _MM_ROUND_NEAREST;
#else
  return std::fegetround() == FE_TONEAREST;
#endif
}

} // namespace RGBCURVES_SIMD_NS
} // namespace simd
