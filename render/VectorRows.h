// The body of the vector rows, compiled once per instruction set (VectorRowsTwin.cpp, built
// with each set's flags and RGBCURVES_SIMD_NS naming it), as many lanes as the set's vectors
// hold floats. Everything here has internal linkage or lives in that namespace, so no function
// built for a wide set can stand in for another unit's.
//
// A row goes kLanes pixels at a time through the same operations as the plain row,
// in the same order and precision, lane by lane: the luma and chroma, the curves of points in
// ascending X (the interval found by counting, as PointOrder::Ascending), the double-precision
// step of the spline, the divisions, the blend. The last width % lanes pixels take the plain
// row, which gives the same bits. Weights from the kernel are computed lane by lane where
// RowCorrection::vectorKernel is set, else the kernel's own, called per pixel. On the memo paths
// each lane looks its value up in the curve memos as the plain memo rows do, and the lanes the
// memos do not answer take the plain lookup itself, one by one.
#pragma once

#if !defined(RGBCURVES_SIMD_NS)
#error "VectorRows.h is built once per instruction set, with RGBCURVES_SIMD_NS naming it"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qualifier/QualifierFormulas.h"
#include "render/CorrectRow.h"
#include "render/CurveMemo.h"
#include "render/KernelCache.h"
#include "render/VectorArcTangent.h"
#include "render/VectorKernelSettings.h"
#include "render/VectorRowSelection.h"
#include "simd/Lanes.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

namespace {

constexpr int kLanes = simd::kNativeFloats;
typedef float Floats __attribute__((vector_size(4 * kLanes)));
typedef int32_t Masks __attribute__((vector_size(4 * kLanes)));
typedef double Doubles __attribute__((vector_size(8 * kLanes)));

// v in every lane, its bits kept (adding it to zeros would turn −0 into +0).
template <std::size_t... K> inline Floats splat(float v, std::index_sequence<K...>) {
  return Floats{((void)K, v)...};
}
inline Floats broadcast(float v) {
  return splat(v, std::make_index_sequence<kLanes>{});
}

inline Floats select(Masks m, Floats yes, Floats no) {
  return m ? yes : no;
}

// The spline between the points that bracket v, found by counting the inner points not above
// v; every point's X ascends. Lanes whose bracketing points share their X give v.
inline Floats interpolateAscending(const CurveRef &c, Floats v) {
  Floats xLo = broadcast(c.x[0]), yLo = broadcast(c.y[0]), dLo = broadcast(c.d[0]);
  const int32_t hiStart = c.n > 1 ? 1 : 0;
  Floats xHi = broadcast(c.x[hiStart]), yHi = broadcast(c.y[hiStart]),
         dHi = broadcast(c.d[hiStart]);
  for (int32_t i = 1; i < c.n - 1; ++i) {
    const Masks notAbove = ~(broadcast(c.x[i]) > v);
    xLo = select(notAbove, broadcast(c.x[i]), xLo);
    yLo = select(notAbove, broadcast(c.y[i]), yLo);
    dLo = select(notAbove, broadcast(c.d[i]), dLo);
    xHi = select(notAbove, broadcast(c.x[i + 1]), xHi);
    yHi = select(notAbove, broadcast(c.y[i + 1]), yHi);
    dHi = select(notAbove, broadcast(c.d[i + 1]), dHi);
  }
  const Floats h = xHi - xLo;
  const Floats a = (xHi - v) / h;
  const Floats b = (v - xLo) / h;
  const Floats s = ((a * a * a - a) * dLo + (b * b * b - b) * dHi) * (h * h);
  const Floats line = a * yLo + b * yHi;
  const Doubles value =
      __builtin_convertvector(s, Doubles) / 6.0 + __builtin_convertvector(line, Doubles);
  return select(h == 0.0f, v, __builtin_convertvector(value, Floats));
}

// evaluateCurve, lane by lane: the straight lines outside the points, the spline inside.
inline Floats evaluate(const CurveRef &c, Floats v) {
  if (c.x == nullptr || c.y == nullptr || c.n <= 0)
    return v;
  const float firstX = c.x[0], firstY = c.y[0];
  const float lastX = c.x[c.n - 1], lastY = c.y[c.n - 1];
  Floats below;
  if (firstY == 0.0f)
    below = v - firstX;
  else if (firstY == 255.0f)
    below = (firstX + 255.0f) - v;
  else
    below = select(v >= 0.0f, broadcast(firstY), firstY + v);
  Floats above;
  if (lastY == 0.0f)
    above = lastX - v;
  else if (lastY == 255.0f)
    above = (v + 255.0f) - lastX;
  else
    above = select(v <= 255.0f, broadcast(lastY), v - (255.0f - lastY));
  const Floats inside = c.d != nullptr ? interpolateAscending(c, v) : v;
  return select(v < firstX, below, select(v > lastX, above, inside));
}

inline Floats blend(Floats curved, Floats value, Floats w) {
  return (curved - value) * w + value;
}

inline Floats lumaOf(Floats r, Floats g, Floats b) {
  return formula::luma(r, g, b);
}

inline Floats load(const float *p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(Floats v, float *p) {
  std::memcpy(p, &v, sizeof v);
}

// Lane k of a mask picks element k·step + first (of two vectors side by side, or of one for
// the second half when first + step·k passes kLanes).
template <std::size_t... K>
constexpr Masks indexMask(int32_t step, int32_t first, std::index_sequence<K...>) {
  return Masks{static_cast<int32_t>(static_cast<int32_t>(K) * step + first)...};
}
constexpr Masks kEven = indexMask(2, 0, std::make_index_sequence<kLanes>{});
constexpr Masks kOdd = indexMask(2, 1, std::make_index_sequence<kLanes>{});

// Lane k picks element k / 2 of the first vector when k is even and of the second when it is
// odd, from the start (Low) or from the middle (High): two vectors interleaved.
template <std::size_t... K>
constexpr Masks interleaveMask(int32_t from, std::index_sequence<K...>) {
  return Masks{
      static_cast<int32_t>(from + static_cast<int32_t>(K) / 2 + (K % 2 == 1 ? kLanes : 0))...};
}
constexpr Masks kInterleaveLow = interleaveMask(0, std::make_index_sequence<kLanes>{});
constexpr Masks kInterleaveHigh = interleaveMask(kLanes / 2, std::make_index_sequence<kLanes>{});

inline Floats shuffle(Floats a, Floats b, Masks mask) {
  return simd::shuffle(a, b, mask);
}

// kLanes pixels of four channels each, as four vectors of one channel each.
struct Channels {
  Floats c[4];
};

// With eight lanes each 128-bit half of a vector is one pixel: the halves are paired (pixel k
// with pixel k + 4, by the loads or by vperm2f128), and each half is transposed as four by
// four, by unpacks that stay within the halves. Each mask is one instruction's (vperm2f128,
// unpcklps, unpckhps and their 64-bit forms).
template <std::size_t... K> constexpr Masks halvesMask(int32_t from, std::index_sequence<K...>) {
  return Masks{static_cast<int32_t>(K % 4 + (K < 4 ? from : from + kLanes))...};
}
template <std::size_t... K> constexpr Masks unpackMask(int32_t from, std::index_sequence<K...>) {
  return Masks{static_cast<int32_t>(K / 4 * 4 + from + K % 4 / 2 + (K % 2 == 1 ? kLanes : 0))...};
}
template <std::size_t... K>
constexpr Masks unpackPairsMask(int32_t from, std::index_sequence<K...>) {
  return Masks{static_cast<int32_t>(K / 4 * 4 + from + K % 2 + (K % 4 >= 2 ? kLanes : 0))...};
}
constexpr Masks kLowHalves = halvesMask(0, std::make_index_sequence<kLanes>{});
constexpr Masks kHighHalves = halvesMask(kLanes / 2, std::make_index_sequence<kLanes>{});
constexpr Masks kUnpackLow = unpackMask(0, std::make_index_sequence<kLanes>{});
constexpr Masks kUnpackHigh = unpackMask(2, std::make_index_sequence<kLanes>{});
constexpr Masks kUnpackPairsLow = unpackPairsMask(0, std::make_index_sequence<kLanes>{});
constexpr Masks kUnpackPairsHigh = unpackPairsMask(2, std::make_index_sequence<kLanes>{});

// Four vectors transposed as four by four within each 128-bit half.
inline Channels transposeHalves(Floats a0, Floats a1, Floats a2, Floats a3) {
  const Floats t0 = shuffle(a0, a1, kUnpackLow), t1 = shuffle(a0, a1, kUnpackHigh);
  const Floats t2 = shuffle(a2, a3, kUnpackLow), t3 = shuffle(a2, a3, kUnpackHigh);
  return {{shuffle(t0, t2, kUnpackPairsLow), shuffle(t0, t2, kUnpackPairsHigh),
           shuffle(t1, t3, kUnpackPairsLow), shuffle(t1, t3, kUnpackPairsHigh)}};
}

// A vector whose first half is read from low and second from high: with eight lanes a load and
// a vinsertf128, with no store of the halves to be read back whole.
inline Floats halvesOf(const void *low, const void *high) {
#if defined(__AVX__) && !defined(__AVX512F__)
  static_assert(kLanes == 8);
  return (Floats)_mm256_loadu2_m128(static_cast<const float *>(high),
                                    static_cast<const float *>(low));
#else
  Floats v;
  std::memcpy(&v, low, sizeof v / 2);
  std::memcpy(reinterpret_cast<char *>(&v) + sizeof v / 2, high, sizeof v / 2);
  return v;
#endif
}

// Pixels 0 to kLanes − 1 from p, a vector per channel. With other than eight lanes: the even
// elements of the four vectors hold channels 0 and 2 by turns, the odd ones 1 and 3; the even
// and odd elements of those are the channels.
inline Channels loadPixels(const float *p) {
  if constexpr (kLanes == 8) {
    return transposeHalves(halvesOf(p, p + 16), halvesOf(p + 4, p + 20), halvesOf(p + 8, p + 24),
                           halvesOf(p + 12, p + 28));
  } else {
    const Floats v0 = load(p), v1 = load(p + kLanes), v2 = load(p + 2 * kLanes),
                 v3 = load(p + 3 * kLanes);
    const Floats even01 = shuffle(v0, v1, kEven), odd01 = shuffle(v0, v1, kOdd);
    const Floats even23 = shuffle(v2, v3, kEven), odd23 = shuffle(v2, v3, kOdd);
    return {{shuffle(even01, even23, kEven), shuffle(odd01, odd23, kEven),
             shuffle(even01, even23, kOdd), shuffle(odd01, odd23, kOdd)}};
  }
}

// The inverse of loadPixels.
inline void storePixels(const Channels &ch, float *p) {
  if constexpr (kLanes == 8) {
    // The transpose within the halves is its own inverse: it gives pixels k and k + 4.
    const Channels t = transposeHalves(ch.c[0], ch.c[1], ch.c[2], ch.c[3]);
    store(shuffle(t.c[0], t.c[1], kLowHalves), p);
    store(shuffle(t.c[2], t.c[3], kLowHalves), p + kLanes);
    store(shuffle(t.c[0], t.c[1], kHighHalves), p + 2 * kLanes);
    store(shuffle(t.c[2], t.c[3], kHighHalves), p + 3 * kLanes);
  } else {
    const Floats even01 = shuffle(ch.c[0], ch.c[2], kInterleaveLow);
    const Floats even23 = shuffle(ch.c[0], ch.c[2], kInterleaveHigh);
    const Floats odd01 = shuffle(ch.c[1], ch.c[3], kInterleaveLow);
    const Floats odd23 = shuffle(ch.c[1], ch.c[3], kInterleaveHigh);
    store(shuffle(even01, odd01, kInterleaveLow), p);
    store(shuffle(even01, odd01, kInterleaveHigh), p + kLanes);
    store(shuffle(even23, odd23, kInterleaveLow), p + 2 * kLanes);
    store(shuffle(even23, odd23, kInterleaveHigh), p + 3 * kLanes);
  }
}

// ---- The kernels, lane by lane ----
// The plain kernel's steps (qualifier/ColorHelpers.h) with its branches on a pixel as selects
// and its branches on the settings taken once; the conversions and the square root are the
// same instructions in vector form, the arc tangent the C library's (VectorArcTangent.h).

inline Floats squareRoot(Floats v) {
  return simd::squareRoot(v);
}

// To the nearest integer as the rounding mode says (cvtps2dq, as the plain cvtss2si).
inline Masks roundToInt(Floats v) {
  return simd::roundToInt(v);
}

// Truncating, 0x80000000 for NaN and out of range (cvttps2dq, as the plain cvttss2si).
inline Masks truncateToInt(Floats v) {
  return simd::truncateToInt(v);
}

// 0 below 0, 1 above 1, NaN and −0 kept: v > 1 ? 1 : v, then v < 0 ? 0 : v, as minps and maxps
// take them (the second operand where either is NaN).
inline Floats unitClamp(Floats v) {
  return simd::maxOf(broadcast(0.0f), simd::minOf(broadcast(1.0f), v));
}

// unitClamp of a value that is not negative (−0 and NaN aside).
inline Floats clampAtOne(Floats v) {
  return simd::minOf(broadcast(1.0f), v);
}

inline Floats wrapOnce(Floats v) {
  return select(v < 0.0f, v + 1.0f, v);
}

inline Floats roundHalfEven(Floats v) {
  const Floats magnitude = (Floats)((Masks)v & 0x7FFFFFFF);
  return select(magnitude < formula::kIntegralMagnitude,
                __builtin_convertvector(roundToInt(v), Floats), v);
}

[[gnu::always_inline]] inline Floats fastLog2(Floats v) {
  const Floats bits = __builtin_convertvector((Masks)v, Floats);
  const Floats e = formula::log2OfBits(bits);
  const Floats f = e - roundHalfEven(e);
  return formula::log2Corrected(e, f);
}

[[gnu::always_inline]] inline Floats fastExp2(Floats p) {
  const Floats g = p - roundHalfEven(p);
  const Floats e = formula::exp2Biased(p, g);
  return select(e < 0.0f, broadcast(0.0f), (Floats)truncateToInt(formula::exp2Pattern(e)));
}

// fastPow with an exponent that is not within 2^-17 of 1: 0 and NaN stay as they are.
[[gnu::always_inline]] inline Floats fastPow(Floats a, float b) {
  const Masks negative = a < 0.0f;
  const Floats m = select(negative, -a, a);
  Floats r = fastExp2(fastLog2(m) * b);
  r = select(negative, -r, r);
  return select((a == 0.0f) | (a != a), a, r);
}

// A window's value in every lane, as a vector the arithmetic reads from memory.
inline Floats lanesOf(const LaneValue &v) {
  static_assert(sizeof v.lanes >= sizeof(Floats));
  return load(v.lanes);
}

// rangeMembership of a window of x, which is 0 to 1, −0 or NaN (the measures are clamped):
// Linear for luma and saturation, else on the hue circle, whose linear bound no d passes.
// Without Floors the window's start, low outer bound and end are at most 1, so no distance
// from them, wrapped once, is negative.
template <bool Linear, bool Floors>
[[gnu::always_inline]] inline Floats rangeOf(const VectorRange &w, Floats x) {
  const auto negative = [](Floats d) { return Floors ? d < 0.0f : Masks{}; };
  Masks inside;
  if (w.insideMode == 0) {
    inside = Masks{};
  } else if (w.insideMode == 1) {
    inside = ~Masks{};
  } else {
    const Floats d = wrapOnce(x - lanesOf(w.start));
    inside = ~negative(d) & (d <= lanesOf(w.windowWidth));
  }
  const Floats dRise = wrapOnce(x - lanesOf(w.lowOuter));
  const Floats r = select((dRise >= lanesOf(w.riseWidth)) | negative(dRise), broadcast(0.0f),
                          dRise * lanesOf(w.riseReciprocal));
  const Floats dFall = wrapOnce(x - lanesOf(w.end));
  const Masks beyondLine = Linear ? dFall > lanesOf(w.oneMinusEnd) : Masks{};
  const Floats f = select(beyondLine | (dFall >= lanesOf(w.fallWidth)) | negative(dFall),
                          broadcast(0.0f), 1.0f - dFall * lanesOf(w.fallReciprocal));
  // r < f ? f : r is maxps(f, r). Where r >= 1 that is clamped to 1 as well, so the test of
  // r >= 1 needs no select of its own.
  return select(inside, broadcast(1.0f), unitClamp(simd::maxOf(f, r)));
}

template <bool Linear>
[[gnu::always_inline]] inline Floats rangeOf(const VectorRange &w, Floats x) {
  return w.floors ? rangeOf<Linear, true>(w, x) : rangeOf<Linear, false>(w, x);
}

// rangeOf gives 0 to 1, −0 or NaN, as does 1 minus it: the clamp would keep them all.
template <bool Linear>
[[gnu::always_inline]] inline Floats membership(const VectorRange &w, Floats x, bool inverted) {
  return inverted ? 1.0f - rangeOf<Linear>(w, x) : rangeOf<Linear>(w, x);
}

// hueOf: the angle in the (Cr, −Cb) plane, in turns.
[[gnu::always_inline]] inline Floats hueOf(Floats cb, Floats cr) {
  const formula::HuePlane<Floats> plane = formula::huePlane(cb, cr);
  Floats a = arcTangent<Floats, Masks>(plane.y, plane.x);
  // No angle is below −pi: one turn added, none is negative.
  a = select(a < 0.0f, a + formula::kTwoPi, a);
  return clampAtOne(a * formula::kTurnsPerRadian);
}

// Whether every lane of a and b is finite: then a − a and b − b are zeros (of either sign, as
// is their sum), else NaN. One test for both, with no constant to build.
inline bool allFinite(Floats a, Floats b) {
  return !simd::anyLane(((a - a) + (b - b)) != 0.0f);
}

// With SignedZeros false the caller reads a zero weight's sign nowhere (a pixel of weight ±0 is
// left as it is): then once every lane's weight is ±0, a later test whose membership is
// finite, as it is for finite Cb and Cr and settings, could only change the zeros' signs, and
// the group skips it.
template <bool SignedZeros = true>
[[gnu::always_inline]] inline Floats kernelWeights(const VectorKernelSettings &k, Floats luma,
                                                   Floats cb, Floats cr) {
  const bool zerosMayStay = !SignedZeros && allFinite(cb, cr);
  const auto allZero = [](Floats w) { return !simd::anyLane(w != 0.0f); };
  Floats w = broadcast(1.0f);
  if (k.testLuma)
    w = membership<true>(k.luma, unitClamp(luma), k.invertLimitColor);
  if (k.testSaturation && !(zerosMayStay && k.testLuma && k.saturationFinite && allZero(w))) {
    // A sum of squares is +0 or more, as is its root.
    const Floats v =
        clampAtOne(squareRoot(formula::saturationSquared(cb, cr)) * formula::kSaturationScale);
    const Floats m = membership<true>(k.saturation, v, k.invertLimitColor);
    w = k.testLuma ? m * w : m;
  }
  if (k.testHue &&
      !(zerosMayStay && (k.testLuma || k.testSaturation) && k.hueFinite && allZero(w))) {
    const Floats m = membership<false>(k.hue, hueOf(cb, cr), k.invertLimitColor);
    w = k.testLuma || k.testSaturation ? m * w : m;
  }
  if (k.thin && !k.thinningIsIdentity)
    w = fastPow(w, k.thinningExponent);
  if (k.invertMask)
    w = 1.0f - w;
  return w;
}

// ---- The curve memos, lane by lane ----

// Bit k set when lane k of m is set.
inline uint32_t laneBits(Masks m) {
  return simd::laneBits(m);
}

// Lane k's slot pair is loaded where one in-lane shuffle of the two vectors of pairs (shufps)
// takes the keys, and another the results, out in lane order: within each 128-bit block the
// first vector holds lanes 4q and 4q + 1, the second lanes 4q + 2 and 4q + 3.
constexpr std::size_t pairSpot(int k) {
  return static_cast<std::size_t>(2 * (k / 4 * 2 + k % 2) + (k / 2 % 2) * kLanes);
}
template <std::size_t... K> constexpr Masks pairPickMask(int32_t which, std::index_sequence<K...>) {
  return Masks{
      static_cast<int32_t>((K % 4 < 2 ? 0 : kLanes) + 4 * (K / 4) + 2 * (K % 2) + which)...};
}
constexpr Masks kPickKeys = pairPickMask(0, std::make_index_sequence<kLanes>{});
constexpr Masks kPickResults = pairPickMask(1, std::make_index_sequence<kLanes>{});

// The two floats of each lane's slot (slots holds slot numbers, each slot two floats side by
// side): the slots' keys and their results. The pairs are loaded one by one: AVX2's gathers
// measured no faster.
inline void lookUpSlots(const float *memo, Masks slots, Floats *keys, Floats *results) {
  Floats pairs[2];
  for (int k = 0; k < kLanes; ++k)
    std::memcpy(reinterpret_cast<float *>(pairs) + pairSpot(k),
                memo + kCurveMemoSlotFloats * static_cast<std::size_t>(slots[k]),
                2 * sizeof(float));
  *keys = shuffle(pairs[0], pairs[1], kPickKeys);
  *results = shuffle(pairs[0], pairs[1], kPickResults);
}

// memoisedValue of CorrectRow.cpp lane by lane, for the lanes of wanted (the others' results
// are not used): the slot of the code nearest the value, which answers when its key has
// exactly the value's bits. Values outside the codes' range, NaN among them, and the values
// the slots do not hold go to the plain lookup, which evaluates them and learns the slot.
// Each lane's slot as curveMemoSlot finds it; slot 0 for lanes outside the codes' range, which
// inRange leaves out.
template <CurvePath Path> inline Masks memoSlots(Floats value, Masks *inRange) {
  constexpr float codeMax = Path == CurvePath::Memo16 ? 65535.0f : 255.0f;
  const Floats scaled = value * codeMax;
  *inRange = (scaled >= 0.0f) & (scaled <= codeMax);
  return truncateToInt(scaled + 0.5f) & *inRange;
}

template <CurvePath Path>
inline Floats memoised(float *memo, const CurveRef &channel, const CurveRef &master, Floats value,
                       Masks wanted) {
  Masks inRange;
  const Masks slots = memoSlots<Path>(value, &inRange);
  Floats keys, results;
  lookUpSlots(memo, slots, &keys, &results);
  uint32_t misses = laneBits(wanted & ~(inRange & ((Masks)keys == (Masks)value)));
  while (misses != 0) {
    const int k = __builtin_ctz(misses);
    misses &= misses - 1;
    results[k] = memoisedCurveValue(Path, memo, channel, master, value[k]);
  }
  return results;
}

// The memo slots of the values filled with their curved results, a vector of values at a time
// through the evaluation above (points in ascending X); the last count % kLanes values take
// the plain lookup, which learns them.
template <CurvePath Path>
void learnValues(float *memo, const CurveRef &channel, const CurveRef &master, const float *values,
                 int32_t stride, int32_t count) {
  const int32_t grouped = count - count % kLanes;
  for (int32_t i = 0; i < grouped; i += kLanes) {
    Floats v;
    for (int k = 0; k < kLanes; ++k)
      v[k] = values[static_cast<std::size_t>(i + k) * static_cast<std::size_t>(stride)];
    const Floats curved = evaluate(master, evaluate(channel, v * 255.0f)) / 255.0f;
    Masks inRange;
    const Masks slots = memoSlots<Path>(v, &inRange);
    for (uint32_t lanes = laneBits(inRange); lanes != 0; lanes &= lanes - 1) {
      const int k = __builtin_ctz(lanes);
      float *slot = memo + kCurveMemoSlotFloats * static_cast<std::size_t>(slots[k]);
      slot[0] = v[k];
      slot[1] = curved[k];
    }
  }
  for (int32_t i = grouped; i < count; ++i)
    memoisedCurveValue(Path, memo, channel, master,
                       values[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride)]);
}

typedef uint32_t Unsigned __attribute__((vector_size(4 * kLanes)));

// kernelCacheSlot, lane by lane.
inline Unsigned cacheSlots(Unsigned k0, Unsigned k1, Unsigned k2) {
  Unsigned h = (k0 * 0x9E3779B1u) ^ (k1 * 0x85EBCA77u) ^ (k2 * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h >> (32 - kKernelCacheIndexBits);
}

// The weights of the lanes, as cachedKernel gives them one by one: an entry holding exactly a
// lane's three keys answers for it; the other lanes are computed, and their entries taken
// over in lane order, as the scalar calls would in pixel order. A lane with the empty key in
// any value bypasses the cache. Every answer is the kernel's bits (a zero's sign aside, where
// SignedZeros says the caller reads none), so the order of takeovers within a group changes
// no weight.
template <bool SignedZeros>
[[gnu::always_inline]] inline Floats cachedWeights(LaneKernelCache &cache,
                                                   const VectorKernelSettings &k, Floats luma,
                                                   Floats cb, Floats cr) {
  KernelCacheEntry *const entries = cache.entries;
  const Unsigned k0 = (Unsigned)luma, k1 = (Unsigned)cb, k2 = (Unsigned)cr;
  const Masks bypass = (Masks)((k0 == kKernelCacheEmptyKey) | (k1 == kKernelCacheEmptyKey) |
                               (k2 == kKernelCacheEmptyKey));
  const Unsigned slots = cacheSlots(k0, k1, k2);
  Unsigned e0, e1, e2, weight;
  if constexpr (kLanes == 8) {
    // An entry is four values, as a pixel is four channels: loaded whole and transposed.
    const auto pair = [&](int lane) {
      return halvesOf(&entries[slots[lane]], &entries[slots[lane + 4]]);
    };
    const Channels fields = transposeHalves(pair(0), pair(1), pair(2), pair(3));
    e0 = (Unsigned)fields.c[0], e1 = (Unsigned)fields.c[1], e2 = (Unsigned)fields.c[2];
    weight = (Unsigned)fields.c[3];
  } else {
    for (int lane = 0; lane < kLanes; ++lane) {
      const KernelCacheEntry &entry = entries[slots[lane]];
      e0[lane] = entry.key[0], e1[lane] = entry.key[1], e2[lane] = entry.key[2];
      weight[lane] = entry.weight;
    }
  }
  const Masks hit = (Masks)((e0 == k0) & (e1 == k1) & (e2 == k2)) & ~bypass;
  cache.asked += kLanes;
  if (!simd::anyLane(~hit)) {
    cache.answered += kLanes;
    return (Floats)weight;
  }
  const Floats computed = kernelWeights<SignedZeros>(k, luma, cb, cr);
  if constexpr (kLanes == 8) {
    // The new entries transposed as the pixels are stored: lane k's in half k / 4 of fields k % 4.
    const Channels fields = transposeHalves(luma, cb, cr, computed);
    for (uint32_t lanes = laneBits(~(hit | bypass)); lanes != 0; lanes &= lanes - 1) {
      const int lane = __builtin_ctz(lanes);
      std::memcpy(&entries[slots[lane]],
                  reinterpret_cast<const float *>(&fields.c[lane % 4]) + 4 * (lane / 4),
                  sizeof(KernelCacheEntry));
    }
  } else {
    for (int lane = 0; lane < kLanes; ++lane) {
      if (hit[lane] == 0 && bypass[lane] == 0)
        entries[slots[lane]] = KernelCacheEntry{{k0[lane], k1[lane], k2[lane]},
                                                __builtin_bit_cast(uint32_t, computed[lane])};
    }
  }
  return select(hit, (Floats)weight, computed);
}

// The weights of the vector kernel, through the frame's cache when it has one.
// cache is the row's: null once the frame's cache has stopped paying.
template <bool SignedZeros = true>
[[gnu::always_inline]] inline Floats laneWeights(const VectorKernelSettings &k,
                                                 LaneKernelCache *cache, Floats luma, Floats cb,
                                                 Floats cr) {
  if (cache != nullptr)
    return cachedWeights<SignedZeros>(*cache, k, luma, cb, cr);
  return kernelWeights<SignedZeros>(k, luma, cb, cr);
}

// The row's copy of the kernel's settings: a local whose address no store can reach, so that
// they stay in registers across the row instead of being read again for every group.
inline VectorKernelSettings rowKernel(const RowCorrection &c) {
  return c.vectorKernel != nullptr ? *c.vectorKernel : VectorKernelSettings{};
}

// The cache a row asks, judged once per row.
inline LaneKernelCache *rowCache(const RowCorrection &c) {
  return c.kernelCache != nullptr && laneCacheStillPays(*c.kernelCache) ? c.kernelCache : nullptr;
}

template <OutputMode Mode, WeightSource Weights, CurvePath Path>
void correctRow(const float *in, float *out, const float *weights, int32_t width,
                const RowCorrection &c) {
  const int32_t grouped = width - width % kLanes;
  [[maybe_unused]] LaneKernelCache *const cache = rowCache(c);
  [[maybe_unused]] const VectorKernelSettings kernel = rowKernel(c);
  for (int32_t x = 0; x < grouped; x += kLanes) {
    // The group is read whole before any of it is written: in and out may be the same row.
    const Channels pixels = loadPixels(in + 4 * static_cast<std::size_t>(x));
    const Floats b = pixels.c[0], g = pixels.c[1], r = pixels.c[2], a = pixels.c[3];
    Floats w;
    if constexpr (Weights == WeightSource::Plane) {
      w = load(weights + x);
    } else if constexpr (Weights == WeightSource::Constant) {
      w = broadcast(c.constantWeight);
    } else {
      const Floats luma = lumaOf(r, g, b);
      const Floats cb = formula::blueDifference(r, g, b);
      const Floats cr = formula::redDifference(r, g, b);
      if (c.vectorKernel != nullptr) {
        w = laneWeights<Mode == OutputMode::Mask>(kernel, cache, luma, cb, cr);
      } else {
        alignas(sizeof(Floats)) float lumas[kLanes], cbs[kLanes], crs[kLanes], kernel[kLanes];
        store(luma, lumas);
        store(cb, cbs);
        store(cr, crs);
        for (int k = 0; k < kLanes; ++k)
          kernel[k] = c.kernel(&lumas[k], &cbs[k], &crs[k], c.qualifier);
        w = load(kernel);
      }
    }
    Floats outB, outG, outR, outA;
    if constexpr (Mode == OutputMode::Mask) {
      outB = outG = outR = w;
      outA = broadcast(1.0f);
    } else {
      // Lanes at or below the threshold (or NaN) keep their colour; a group with none to
      // correct takes no curve at all.
      const Masks corrects = w > kWeightThreshold;
      Floats redCurved = r, greenCurved = g, blueCurved = b;
      if (laneBits(corrects) != 0) {
        if constexpr (Path == CurvePath::EvaluatedAscending) {
          // Every lane is evaluated: the three channel curves and then the master curve
          // thrice, so that independent chains of steps stand side by side and overlap.
          const Floats red = evaluate(c.red, r * 255.0f);
          const Floats green = evaluate(c.green, g * 255.0f);
          const Floats blue = evaluate(c.blue, b * 255.0f);
          redCurved = evaluate(c.master, red) / 255.0f;
          greenCurved = evaluate(c.master, green) / 255.0f;
          blueCurved = evaluate(c.master, blue) / 255.0f;
        } else {
          redCurved = memoised<Path>(c.memos[0], c.red, c.master, r, corrects);
          greenCurved = memoised<Path>(c.memos[1], c.green, c.master, g, corrects);
          blueCurved = memoised<Path>(c.memos[2], c.blue, c.master, b, corrects);
        }
      }
      const Floats r2 = select(corrects, blend(redCurved, r, w), r);
      const Floats g2 = select(corrects, blend(greenCurved, g, w), g);
      const Floats b2 = select(corrects, blend(blueCurved, b, w), b);
      if constexpr (Mode == OutputMode::Luma) {
        outB = outG = outR = lumaOf(r2, g2, b2);
        outA = broadcast(1.0f);
      } else {
        outB = b2, outG = g2, outR = r2, outA = a;
      }
    }
    storePixels({{outB, outG, outR, outA}}, out + 4 * static_cast<std::size_t>(x));
  }
  if (grouped < width) {
    const CorrectRowFunction tail = selectCorrectRow(Mode, Weights, Path);
    tail(in + 4 * static_cast<std::size_t>(grouped), out + 4 * static_cast<std::size_t>(grouped),
         Weights == WeightSource::Plane ? weights + grouped : weights, width - grouped, c);
  }
}

// The row of a curve path; null for the bisection, which the vector rows do not take. The
// mask view reads no curve: one row serves every path.
template <OutputMode Mode, WeightSource Weights> CorrectRowFunction rowFor(CurvePath path) {
  switch (Mode == OutputMode::Mask && path != CurvePath::Evaluated ? CurvePath::EvaluatedAscending
                                                                   : path) {
  case CurvePath::EvaluatedAscending:
    return &correctRow<Mode, Weights, CurvePath::EvaluatedAscending>;
  case CurvePath::Memo8:
    return &correctRow<Mode, Weights, CurvePath::Memo8>;
  case CurvePath::Memo16:
    return &correctRow<Mode, Weights, CurvePath::Memo16>;
  case CurvePath::Evaluated:
    break;
  }
  return nullptr;
}

template <OutputMode Mode> CorrectRowFunction rowFor(WeightSource weights, CurvePath path) {
  switch (weights) {
  case WeightSource::Kernel:
    return rowFor<Mode, WeightSource::Kernel>(path);
  case WeightSource::Plane:
    return rowFor<Mode, WeightSource::Plane>(path);
  case WeightSource::Constant:
    return rowFor<Mode, WeightSource::Constant>(path);
  }
  return nullptr;
}

} // namespace

void maskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c) {
  const int32_t grouped = width - width % kLanes;
  LaneKernelCache *const cache = rowCache(c);
  const VectorKernelSettings kernel = rowKernel(c);
  for (int32_t x = 0; x < grouped; x += kLanes) {
    const Channels p = loadPixels(in + 4 * static_cast<std::size_t>(x)); // V, U, Y, alpha
    const Floats w = laneWeights(kernel, cache, p.c[2], p.c[1], p.c[0]);
    const Masks finite = ((Masks)w & 0x7f800000) != 0x7f800000;
    store(select(finite, w, broadcast(0.0f)), weights + x);
  }
  if (grouped < width)
    MaskRowFromVUYA(in + 4 * static_cast<std::size_t>(grouped), weights + grouped, width - grouped,
                    c);
}

void arcTangents(const float *y, const float *x, float *out, std::size_t n) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    store(arcTangent<Floats, Masks>(load(y + i), load(x + i)), out + i);
  for (; i < n; ++i)
    out[i] = HXFilter::arcTangent(y[i], x[i]);
}

void learnMemoValues(CurvePath path, float *memo, const CurveRef &channel, const CurveRef &master,
                     const float *values, int32_t stride, int32_t count) {
  if (path == CurvePath::Memo16)
    learnValues<CurvePath::Memo16>(memo, channel, master, values, stride, count);
  else if (path == CurvePath::Memo8)
    learnValues<CurvePath::Memo8>(memo, channel, master, values, stride, count);
}

CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves) {
  switch (mode) {
  case OutputMode::Composite:
    return rowFor<OutputMode::Composite>(weights, curves);
  case OutputMode::Luma:
    return rowFor<OutputMode::Luma>(weights, curves);
  case OutputMode::Mask:
    return rowFor<OutputMode::Mask>(weights, curves);
  }
  return nullptr;
}

} // namespace HXFilter::RGBCURVES_SIMD_NS
