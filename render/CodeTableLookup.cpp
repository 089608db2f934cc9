#include "render/CodeTableLookup.h"

#include <cstddef>
#include <utility>

#include "simd/Lanes.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

namespace {

// Bytes of the widest register with a one-instruction byte table lookup; 0 where there is none.
constexpr std::size_t kBytes = simd::kByteTableBytes;

template <std::size_t Bytes> struct Vectors {
  typedef uint8_t B __attribute__((vector_size(Bytes)));
  typedef int8_t Signed __attribute__((vector_size(Bytes)));
  typedef uint16_t Words __attribute__((vector_size(Bytes)));
  typedef int32_t Ints __attribute__((vector_size(Bytes)));
};

template <std::size_t Bytes> struct Lookup {
  using B = typename Vectors<Bytes>::B;
  using Signed = typename Vectors<Bytes>::Signed;
  using Words = typename Vectors<Bytes>::Words;
  using Ints = typename Vectors<Bytes>::Ints;
  static constexpr int kWords = static_cast<int>(Bytes / 4);

  // Within each 16-byte block, lane k picks (of a and b side by side) the unpack of 32-bit
  // words (Half 0 low, 1 high) or the 64-bit halves: a 4×4 transpose of words in two steps.
  template <int Half, std::size_t... K> static constexpr Ints unpack(std::index_sequence<K...>) {
    return Ints{static_cast<int32_t>((K & ~std::size_t{3}) + (K % 4) / 2 + 2 * Half +
                                     (K % 2 == 1 ? kWords : 0))...};
  }
  template <int Half, std::size_t... K> static constexpr Ints halves(std::index_sequence<K...>) {
    return Ints{static_cast<int32_t>((K & ~std::size_t{3}) + K % 2 + 2 * Half +
                                     (K % 4 >= 2 ? kWords : 0))...};
  }
  // Pixel-ordered bytes to channel-ordered ones within a block and back (the same permutation:
  // it is a 4 by 4 transpose).
  template <std::size_t... K> static constexpr B grouping(std::index_sequence<K...>) {
    return B{static_cast<uint8_t>(K % 4 * 4 + K % 16 / 4)...};
  }

  static void transpose(Ints (&v)[4]) {
    constexpr auto words = std::make_index_sequence<kWords>{};
    constexpr Ints low = unpack<0>(words), high = unpack<1>(words);
    constexpr Ints lowHalves = halves<0>(words), highHalves = halves<1>(words);
    const Ints t0 = simd::shuffle(v[0], v[1], low), t1 = simd::shuffle(v[0], v[1], high);
    const Ints t2 = simd::shuffle(v[2], v[3], low), t3 = simd::shuffle(v[2], v[3], high);
    v[0] = simd::shuffle(t0, t2, lowHalves);
    v[1] = simd::shuffle(t0, t2, highHalves);
    v[2] = simd::shuffle(t1, t3, lowHalves);
    v[3] = simd::shuffle(t1, t3, highHalves);
  }

  // The entries of a register of codes for runs first .. first + Runs - 1, depth first so that
  // few registers are live at once; the runs are read from memory at every use, where the
  // loads fold into the lookups. A pair of runs is looked up by the code's low four bits with
  // bit 7 set for the run that bit 4 does not pick (the lookup then gives 0), the two or-ed;
  // pairs are picked by bits 5 to 7, one bit per level of selects by a byte's top bit. A 16-bit
  // shift moves bit n of each byte there, as the word's other byte never reaches it.
  template <int Runs>
  [[gnu::always_inline]] static B lookUpRuns(const uint8_t (*runs)[kRunBytes], int first, B even,
                                             B odd, B codes) {
    if constexpr (Runs == 2) {
      return simd::byteTable(simd::load<B>(runs[first]), even) |
             simd::byteTable(simd::load<B>(runs[first + 1]), odd);
    } else {
      constexpr int shift = Runs == 4 ? 2 : Runs == 8 ? 1 : 0;
      const B bit = shift == 0 ? codes : (B)((Words)codes << shift);
      const B low = lookUpRuns<Runs / 2>(runs, first, even, odd, codes);
      const B high = lookUpRuns<Runs / 2>(runs, first + Runs / 2, even, odd, codes);
      return (Signed)bit < 0 ? high : low;
    }
  }

  [[gnu::always_inline]] static B lookUp(const uint8_t (*runs)[kRunBytes], B codes) {
    const B even = (codes & 0x0F) | ((B)((Words)codes << 3) & 0x80);
    return lookUpRuns<16>(runs, 0, even, even ^ 0x80, codes);
  }

  static int32_t lookUpBytes(const CodeRuns &runs, bool keepAlpha, const uint8_t *source,
                             uint8_t *destination, int32_t width) {
    constexpr int32_t kPixels = static_cast<int32_t>(Bytes); // four registers of Bytes / 4
    const B group = grouping(std::make_index_sequence<Bytes>{});
    int32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
      const std::size_t at = 4 * static_cast<std::size_t>(x);
      // Each block of v[i] holds four blue, green, red and alpha codes, as 32-bit words:
      // transposed across the four registers, each holds one channel.
      Ints v[4];
      for (int i = 0; i < 4; ++i)
        v[i] = (Ints)simd::byteTable(simd::load<B>(source + at + Bytes * i), group);
      transpose(v);
      v[0] = (Ints)lookUp(runs[0], (B)v[0]);
      v[1] = (Ints)lookUp(runs[1], (B)v[1]);
      v[2] = (Ints)lookUp(runs[2], (B)v[2]);
      if (!keepAlpha)
        v[3] = (Ints)lookUp(runs[3], (B)v[3]);
      transpose(v);
      for (int i = 0; i < 4; ++i)
        simd::store(simd::byteTable((B)v[i], group), destination + at + Bytes * i);
    }
    return x;
  }
};

template <std::size_t Bytes> constexpr ByteLookup lookupOf() {
  if constexpr (Bytes == 0)
    return nullptr;
  else
    return &Lookup<Bytes>::lookUpBytes;
}

} // namespace

extern const CodeTableTwin kCodeTableTwin;
const CodeTableTwin kCodeTableTwin = {lookupOf<kBytes>()};

} // namespace HXFilter::RGBCURVES_SIMD_NS
