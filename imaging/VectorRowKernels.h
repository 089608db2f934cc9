// The vector twin of RowKernels.h, one source for every instruction set: kLanes pixels at a
// time in four vectors of the target's width, each vector holding kLanes / 4 whole pixels in
// memory order, each lane doing the same operations in the same order as the plain kernel on
// its channel, so that every result has the plain kernel's bits (a test holds them to it).
// Decoding and encoding work on whole pixels with a constant per channel lane; only the
// matrices need the channels apart, and get them by a 4×4 transpose within each pixel block.
//
// Encoding in single precision gives the bits of IntegerChannel::fromFloat, which works in
// double, while the unit rounds to nearest. Let p = v·Scale, exact, and t = fl(p), the float
// nearest p. Rounding to an integer changes its result only at half-integers, and every
// half-integer below 2^23 is a float. When t is not a half-integer, neither is p (a
// half-integer p would be a float, so t = p), and no half-integer h lies strictly between p and
// t (h would be a float nearer p than t): round(t) = round(p). The clamps to 0..MaxCode (to
// −ZeroCode..MaxCode − ZeroCode before the offset is added) have integer bounds, so they commute
// with rounding, and past 2^23 both sides clamp. A vector with a half-integer t among its lanes,
// and every vector under another rounding mode, takes fromFloat's own arithmetic in double.
// Flushed denormals (DAZ, FTZ) change only values far below 0.5, which round to 0 either way.
#pragma once

#include "imaging/KernelNamespace.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "imaging/RowKernels.h"
#include "imaging/SplitReciprocal.h"
#include "simd/Lanes.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {
namespace vec {

constexpr int kLanes = simd::kNativeFloats;
typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef int32_t Ints __attribute__((vector_size(4 * kLanes)));

// Four pixel vectors: vector i holds pixels i·kLanes/4 .. (i + 1)·kLanes/4 − 1.
struct Group {
  Floats p[4];
};

// One value per channel, repeated in every pixel of a vector.
template <class V, class T, std::size_t... K>
constexpr V repeated(const T (&c)[4], std::index_sequence<K...>) {
  return V{c[K % 4]...};
}
template <class V, class T> constexpr V perChannel(T c0, T c1, T c2, T c3) {
  const T c[4] = {c0, c1, c2, c3};
  return repeated<V>(c, std::make_index_sequence<kLanes>{});
}

template <class L> constexpr Ints zeroCodes() {
  return perChannel<Ints>(L::Ch0::kZeroCode, L::Ch1::kZeroCode, L::Ch2::kZeroCode,
                          L::Ch3::kZeroCode);
}

template <class L> constexpr Floats scales() {
  return perChannel<Floats>(float(L::Ch0::kScale), float(L::Ch1::kScale), float(L::Ch2::kScale),
                            float(L::Ch3::kScale));
}

template <class L>
inline constexpr bool kHasOffset = L::Ch0::kZeroCode != 0 || L::Ch1::kZeroCode != 0 ||
                                   L::Ch2::kZeroCode != 0 || L::Ch3::kZeroCode != 0;

// (code − zero) / scale, as IntegerChannel::toFloat; by the split reciprocal where that gives
// the same bits and the unit rounds to nearest (SplitReciprocal.h).
template <class L> inline Floats codesToFloats(Ints codes, bool nearest) {
  const Floats n = __builtin_convertvector(codes - zeroCodes<L>(), Floats);
  if constexpr (kDecodesBySplitReciprocal<L>) {
    if (nearest)
      return n * perChannel<Floats>(
                     SplitReciprocal<typename L::Ch0>::hi, SplitReciprocal<typename L::Ch1>::hi,
                     SplitReciprocal<typename L::Ch2>::hi, SplitReciprocal<typename L::Ch3>::hi) +
             n * perChannel<Floats>(
                     SplitReciprocal<typename L::Ch0>::lo, SplitReciprocal<typename L::Ch1>::lo,
                     SplitReciprocal<typename L::Ch2>::lo, SplitReciprocal<typename L::Ch3>::lo);
  }
  return n / scales<L>();
}

template <class L> inline Group load(const typename L::T *p, bool nearest) {
  Group q;
  if constexpr (L::Ch0::kIsFloat) {
    for (int i = 0; i < 4; ++i)
      q.p[i] = simd::load<Floats>(p + kLanes * i);
  } else {
    Ints codes[4];
    simd::widen(p, codes);
    for (int i = 0; i < 4; ++i)
      q.p[i] = codesToFloats<L>(codes[i], nearest);
  }
  return q;
}

// Half a vector of lanes, as floats, doubles (the target's width) and integers.
typedef float HalfFloats __attribute__((vector_size(2 * kLanes)));
typedef double HalfDoubles __attribute__((vector_size(4 * kLanes)));
typedef int32_t HalfInts __attribute__((vector_size(2 * kLanes)));

template <std::size_t First, std::size_t... K>
inline HalfFloats halfOf(Floats v, std::index_sequence<K...>) {
  return __builtin_shufflevector(v, v, (First + K)...);
}
template <std::size_t... K>
inline Ints joined(HalfInts low, HalfInts high, std::index_sequence<K...>) {
  return __builtin_shufflevector(low, high, K...);
}

// IntegerChannel::fromFloat itself, lane by lane in double, half a vector at a time so that
// the doubles fill the target's registers. Scales, zero and highest codes are integers below
// 2^24, exact as floats.
template <class L>
inline HalfInts quantiseHalf(HalfFloats pixels, HalfFloats scale, HalfFloats zeroCode,
                             HalfFloats maxCode) {
  const HalfDoubles v = __builtin_convertvector(pixels, HalfDoubles);
  const HalfDoubles zero = __builtin_convertvector(zeroCode, HalfDoubles);
  const HalfDoubles highest = __builtin_convertvector(maxCode, HalfDoubles);
  HalfDoubles s = v * __builtin_convertvector(scale, HalfDoubles) + zero;
  // Without an offset a NaN stays NaN to the lower clamp, which then gives 0.
  if constexpr (kHasOffset<L>)
    s = v == v ? s : zero;
  s = simd::maxOf(s, HalfDoubles{});
  s = simd::minOf(s, highest);
  s = (s + L::Ch0::kRoundingBias) - L::Ch0::kRoundingBias; // as the rounding mode says
  return __builtin_convertvector(s, HalfInts);             // an integer of 0..MaxCode: exact
}

template <class L> inline Ints quantise(Floats pixels) {
  constexpr auto half = std::make_index_sequence<kLanes / 2>{};
  // Every half vector starts at a pixel (kLanes / 2 is a multiple of 4) but for the 4-lane
  // baseline, whose halves hold channels 0, 1 and 2, 3.
  const Floats scale = scales<L>();
  const Floats zero = __builtin_convertvector(zeroCodes<L>(), Floats);
  const Floats maxCode = perChannel<Floats>(float(L::Ch0::kMaxCode), float(L::Ch1::kMaxCode),
                                            float(L::Ch2::kMaxCode), float(L::Ch3::kMaxCode));
  const HalfInts low = quantiseHalf<L>(halfOf<0>(pixels, half), halfOf<0>(scale, half),
                                       halfOf<0>(zero, half), halfOf<0>(maxCode, half));
  const HalfInts high =
      quantiseHalf<L>(halfOf<kLanes / 2>(pixels, half), halfOf<kLanes / 2>(scale, half),
                      halfOf<kLanes / 2>(zero, half), halfOf<kLanes / 2>(maxCode, half));
  return joined(low, high, std::make_index_sequence<kLanes>{});
}

// The codes in single precision; lanes whose scaled value is a half-integer set ties.
template <class L> inline Ints quantiseSingle(Floats pixels, Ints &ties) {
  const Floats high = perChannel<Floats>(
      float(L::Ch0::kMaxCode - L::Ch0::kZeroCode), float(L::Ch1::kMaxCode - L::Ch1::kZeroCode),
      float(L::Ch2::kMaxCode - L::Ch2::kZeroCode), float(L::Ch3::kMaxCode - L::Ch3::kZeroCode));
  Floats t = pixels * scales<L>();
  if constexpr (kHasOffset<L>) {
    // A NaN encodes to the zero code; the clamps keep the codes in range once it is added.
    t = t == t ? t : Floats{};
    const Floats low = perChannel<Floats>(float(-L::Ch0::kZeroCode), float(-L::Ch1::kZeroCode),
                                          float(-L::Ch2::kZeroCode), float(-L::Ch3::kZeroCode));
    t = simd::minOf(simd::maxOf(t, low), high);
  } else {
    // The upper clamp keeps a NaN (minps gives its second operand when one is a NaN): a NaN,
    // like a value below zero, then rounds to a negative integer (0x80000000 for a NaN or past
    // the range), which the saturating narrowing makes 0, the zero code. A tie found below zero
    // only costs time.
    t = simd::minOf(high, t);
  }
  ties = simd::isHalfInteger(t);
  const Ints rounded = simd::roundToInt(t);
  if constexpr (kHasOffset<L>)
    return rounded + zeroCodes<L>();
  else
    return rounded;
}

// nearest: the single-precision encoding holds unless a lane's scaled value is a half-integer;
// that vector's pixels then take the double one.
template <class L> inline void store(const Group &q, typename L::T *p, bool nearest) {
  if constexpr (L::Ch0::kIsFloat) {
    for (int i = 0; i < 4; ++i)
      simd::store(q.p[i], p + kLanes * i);
  } else {
    Ints c[4];
    if (nearest) {
      for (int i = 0; i < 4; ++i) {
        Ints tie;
        c[i] = quantiseSingle<L>(q.p[i], tie);
        if (simd::anyLane(tie))
          c[i] = quantise<L>(q.p[i]);
      }
    } else {
      for (int i = 0; i < 4; ++i)
        c[i] = quantise<L>(q.p[i]);
    }
    // With an offset the clamps keep every code in range; without, NaN and negative values
    // are left to the narrowing's clamp (quantiseSingle).
    if constexpr (kHasOffset<L>)
      simd::narrow(c, p);
    else
      simd::narrowClamped(c, p);
  }
}

inline Floats weighted(const float m[3], Floats a, Floats b, Floats c) {
  return (m[0] * a + m[1] * b) + m[2] * c;
}

// Lane k picks, within its four-lane block, element (k % 4) / 2 + Half·2 of a (even k) or b
// (odd k): unpacklo (Half 0) and unpackhi (Half 1) in every block.
template <int Half, std::size_t... K> constexpr Ints unpackMask(std::index_sequence<K...>) {
  return Ints{static_cast<int32_t>((K & ~std::size_t{3}) + (K % 4) / 2 + 2 * Half +
                                   (K % 2 == 1 ? kLanes : 0))...};
}
// Lanes 0, 1 of a block from a and lanes 0, 1 of b (Half 0), or lanes 2, 3 of each (Half 1).
template <int Half, std::size_t... K> constexpr Ints halvesMask(std::index_sequence<K...>) {
  return Ints{static_cast<int32_t>((K & ~std::size_t{3}) + K % 2 + 2 * Half +
                                   (K % 4 >= 2 ? kLanes : 0))...};
}
constexpr Ints kUnpackLow = unpackMask<0>(std::make_index_sequence<kLanes>{});
constexpr Ints kUnpackHigh = unpackMask<1>(std::make_index_sequence<kLanes>{});
constexpr Ints kLowHalves = halvesMask<0>(std::make_index_sequence<kLanes>{});
constexpr Ints kHighHalves = halvesMask<1>(std::make_index_sequence<kLanes>{});

// A 4×4 transpose in each block of four lanes: pixels to channel planes, and back.
inline void transpose(Group &q) {
  const Floats t0 = simd::shuffle(q.p[0], q.p[1], kUnpackLow);
  const Floats t1 = simd::shuffle(q.p[0], q.p[1], kUnpackHigh);
  const Floats t2 = simd::shuffle(q.p[2], q.p[3], kUnpackLow);
  const Floats t3 = simd::shuffle(q.p[2], q.p[3], kUnpackHigh);
  q.p[0] = simd::shuffle(t0, t2, kLowHalves);
  q.p[1] = simd::shuffle(t0, t2, kHighHalves);
  q.p[2] = simd::shuffle(t1, t3, kLowHalves);
  q.p[3] = simd::shuffle(t1, t3, kHighHalves);
}

// On channel planes: c0, c1, c2 are B, G, R or Cr, Cb, Y.
template <Space S> inline void yccToBGRA(Floats &c0, Floats &c1, Floats &c2) {
  const InverseMatrix &m = S == Space::YCC601 ? kInverse601 : kInverse709;
  const Floats cr = c0, cb = c1, y = c2;
  c0 = weighted(m.b, y, cb, cr);
  c1 = weighted(m.g, y, cb, cr);
  c2 = weighted(m.r, y, cb, cr);
}

template <Space S> inline void bgraToYcc(Floats &c0, Floats &c1, Floats &c2) {
  const ForwardMatrix &m = S == Space::YCC601 ? kForward601 : kForward709;
  const Floats b = c0, g = c1, r = c2;
  c0 = weighted(m.cr, r, g, b);
  c1 = weighted(m.cb, r, g, b);
  c2 = weighted(m.y, r, g, b);
}

template <Space From, Space To> inline void changeSpace(Group &q) {
  if constexpr (From != To) {
    transpose(q);
    if constexpr (From != Space::BGRA)
      yccToBGRA<From>(q.p[0], q.p[1], q.p[2]);
    if constexpr (To != Space::BGRA)
      bgraToYcc<To>(q.p[0], q.p[1], q.p[2]);
    transpose(q);
  }
}

// Whole groups of kLanes pixels here; the last width % kLanes go through the plain kernel,
// which gives the same bits per pixel.
template <class In, class Out>
void convertRow(const void *__restrict source, void *__restrict destination, std::size_t width) {
  const typename In::T *s = static_cast<const typename In::T *>(source);
  typename Out::T *d = static_cast<typename Out::T *>(destination);
  const std::size_t grouped = width - width % kLanes;
  const bool nearest = simd::roundsToNearest();
  for (std::size_t x = 0; x < grouped; x += kLanes) {
    Group q = load<In>(s + 4 * x, nearest);
    changeSpace<In::space, Out::space>(q);
    store<Out>(q, d + 4 * x, nearest);
  }
  hximaging::convertRow<In, Out>(s + 4 * grouped, d + 4 * grouped, width - grouped);
}

template <class L> constexpr RowSet rowSetOf(int32_t number) {
  return {number, &convertRow<L, BGRAFloatLayout>, &convertRow<L, VUYA601FloatLayout>,
          &convertRow<BGRAFloatLayout, L>};
}

} // namespace vec
} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
