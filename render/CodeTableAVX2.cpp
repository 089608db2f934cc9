#include "render/CodeTableAVX2.h"

#include <immintrin.h>

#include <cstddef>

namespace HXFilter::avx2 {

namespace {

// A channel's runs, read from memory at every use: the loads then fold into the shuffles,
// where registers held across the loop would be spilled and reloaded.
struct ChannelRuns {
  const uint8_t (*runs)[32];
};

// The entries of 32 codes for runs first .. first + Runs - 1, depth first so that few registers
// are live at once. A pair of runs is looked up by the code's low four bits with bit 7 set for
// the run that bit 4 does not pick (the shuffle then gives 0), the two or-ed; pairs are picked
// by bits 5 to 7, one bit per level of blends. A blend reads the top bit of its mask's bytes; a
// 16-bit shift moves bit n of each byte there, as the word's other byte never reaches it.
template <int Runs>
[[gnu::always_inline]] inline __m256i lookUpRuns(const ChannelRuns &channel, int first,
                                                 __m256i even, __m256i odd, __m256i codes) {
  if constexpr (Runs == 2) {
    const auto run = [&](int j) {
      return _mm256_load_si256(reinterpret_cast<const __m256i *>(channel.runs[j]));
    };
    return _mm256_or_si256(_mm256_shuffle_epi8(run(first), even),
                           _mm256_shuffle_epi8(run(first + 1), odd));
  } else {
    constexpr int shift = Runs == 4 ? 2 : Runs == 8 ? 1 : 0;
    const __m256i bit = shift == 0 ? codes : _mm256_slli_epi16(codes, shift);
    return _mm256_blendv_epi8(lookUpRuns<Runs / 2>(channel, first, even, odd, codes),
                              lookUpRuns<Runs / 2>(channel, first + Runs / 2, even, odd, codes),
                              bit);
  }
}

[[gnu::always_inline]] inline __m256i lookUp(const ChannelRuns &channel, __m256i codes) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i even = _mm256_or_si256(_mm256_and_si256(codes, _mm256_set1_epi8(0x0F)),
                                       _mm256_and_si256(_mm256_slli_epi16(codes, 3), top));
  return lookUpRuns<16>(channel, 0, even, _mm256_xor_si256(even, top), codes);
}

} // namespace

int32_t lookUpBytes(const uint8_t (*runs)[16][32], bool keepAlpha, const uint8_t *source,
                    uint8_t *destination, int32_t width) {
  const ChannelRuns blue{runs[0]}, green{runs[1]}, red{runs[2]}, alpha{runs[3]};
  // Within each lane, pixel-ordered bytes to channel-ordered ones and back (the same
  // permutation: it is a 4 by 4 transpose).
  const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const std::size_t at = 4 * static_cast<std::size_t>(x);
    __m256i v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = _mm256_shuffle_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + at + 32 * i)), group);
    // Each lane of v[i] holds four blue, green, red and alpha codes, as 32-bit words:
    // transpose those words across the four registers so each holds one channel.
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i b = lookUp(blue, _mm256_unpacklo_epi64(t0, t2));
    const __m256i g = lookUp(green, _mm256_unpackhi_epi64(t0, t2));
    const __m256i r = lookUp(red, _mm256_unpacklo_epi64(t1, t3));
    __m256i a = _mm256_unpackhi_epi64(t1, t3);
    if (!keepAlpha)
      a = lookUp(alpha, a);
    const __m256i u0 = _mm256_unpacklo_epi32(b, g), u1 = _mm256_unpackhi_epi32(b, g);
    const __m256i u2 = _mm256_unpacklo_epi32(r, a), u3 = _mm256_unpackhi_epi32(r, a);
    const __m256i w[4] = {_mm256_unpacklo_epi64(u0, u2), _mm256_unpackhi_epi64(u0, u2),
                          _mm256_unpacklo_epi64(u1, u3), _mm256_unpackhi_epi64(u1, u3)};
    for (int i = 0; i < 4; ++i)
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(destination + at + 32 * i),
                          _mm256_shuffle_epi8(w[i], group));
  }
  return x;
}

} // namespace HXFilter::avx2
