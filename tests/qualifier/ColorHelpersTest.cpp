// The qualifier's per-pixel helpers against the values they are known to give, including the
// coarse ones of the bit-pattern approximations.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "qualifier/ColorHelpers.h"

namespace HXFilter {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Comparing bits tells -0.0 from 0.0, which == treats as equal, and makes results comparable where
// a float comparison would hide a difference.
uint32_t bitsOf(float v) {
  return std::bit_cast<uint32_t>(v);
}

// The maximum relative error of the hardware reciprocal estimate.
constexpr float kEstimateError = 1.5f / 4096.0f;

// The frame's colour to luma and chroma, with the pipeline's BT.601 single-precision weights.
struct Chroma {
  float cb, cr;
};
Chroma chromaOf(float r, float g, float b) {
  // The weights of each sum add up to 0, so grey gives no chroma apart from rounding. Pure red
  // gives cb = -0.168736 and cr = 0.5. The brackets set the order of the additions and with it the
  // rounding, on which exact expectations such as the hue of red below depend.
  return {(-0.168736f * r - 0.331264f * g) + 0.5f * b, (0.5f * r - 0.418688f * g) - 0.081312f * b};
}

TEST(FastApproximations, GiveTheirKnownCoarseValues) {
  struct Case {
    const char *what;
    float value;
    float expected;
  };
  // The expected numbers are those of the approximations, not of the mathematics: the true
  // log2(1.75) is about 0.807 and the true 2^-0.5 about 0.707. A more accurate replacement would
  // fail here, and would change the rendered result.
  const Case cases[] = {
      {"fastLog2(1.75)", fastLog2(1.75f), 0.6416853f},
      {"fastExp2(-0.5)", fastExp2(-0.5f), 0.8773918f},
      {"fastPow(10, -1)", fastPow(10.0f, -1.0f), 0.11410761f},
      {"fastPow(10, 1) exits early", fastPow(10.0f, 1.0f), 10.0f},
      {"fastPow(0.3, 1 + 2^-18) exits early", fastPow(0.3f, 1.0f + 0x1p-18f), 0.3f},
      {"fastPow(1, 0.1)", fastPow(1.0f, 0.1f), 1.0f},
      {"fastPow(1, 8.76)", fastPow(1.0f, 8.76f), 1.0f},
      {"fastPow(1, -3)", fastPow(1.0f, -3.0f), 1.0f},
      {"fastPow(0, 0.1)", fastPow(0.0f, 0.1f), 0.0f},
      {"fastPow(0, 8.76)", fastPow(0.0f, 8.76f), 0.0f},
      {"fastPow(1e-5, 8.76) underflows", fastPow(1e-5f, 8.76f), 0.0f},
      {"fastLog2(1)", fastLog2(1.0f), 0.0f},
      {"fastExp2(0)", fastExp2(0.0f), 1.0f},
  };
  // The tolerance is relative, around two units in the last place. Where 0 is expected it becomes
  // 0 too, so the underflow cases must match exactly.
  for (const Case &c : cases)
    EXPECT_NEAR(c.value, c.expected, 2e-7f * std::fabs(c.expected)) << c.what;
}

TEST(FastApproximations, StayDefinedForNaNAndOutOfRangeInputs) {
  // The truncating conversion answers 0x80000000 (-0.0) for NaN and for patterns beyond 2^31.
  struct Case {
    const char *what;
    float value;
    uint32_t expectedBits;
  };
  // The two ends differ in sign: too large an exponent gives -0.0 and too small a one gives +0.0.
  // For 200 the float layout would need a biased exponent of 200 + 127 = 327, and 327 * 2^23 is
  // about 2.74e9, beyond the 2^31 a signed integer can hold.
  const Case cases[] = {
      {"fastExp2(NaN)", fastExp2(kNaN), 0x80000000u},
      {"fastExp2(+inf)", fastExp2(kInf), 0x80000000u},
      {"fastExp2(-inf)", fastExp2(-kInf), 0x80000000u},
      {"fastExp2(200)", fastExp2(200.0f), 0x80000000u},
      {"fastExp2(1e30)", fastExp2(1e30f), 0x80000000u},
      {"fastExp2(3e9)", fastExp2(3e9f), 0x80000000u},
      {"fastExp2(-200)", fastExp2(-200.0f), 0x00000000u},
      {"fastExp2(-1e30)", fastExp2(-1e30f), 0x00000000u},
      {"fastPow(10, NaN)", fastPow(10.0f, kNaN), 0x80000000u},
      {"fastPow(0.5, -inf)", fastPow(0.5f, -kInf), 0x80000000u},
      {"weight 0.5 thinned by a NaN amount", thinEdges(0.5f, kNaN), 0x80000000u},
      {"weight 1 thinned by a NaN amount", thinEdges(1.0f, kNaN), 0x80000000u},
      {"weight 0.5 thinned by 1e6", thinEdges(0.5f, 1e6f), 0x80000000u},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bitsOf(c.value), c.expectedBits) << c.what;

  // A NaN weight stays NaN whatever the thinning, so its pixel is left uncorrected.
  for (const float thinning : {-100.0f, -50.0f, 50.0f, 100.0f})
    EXPECT_TRUE(std::isnan(thinEdges(kNaN, thinning))) << thinning;

  // No input pattern at all takes the conversions out of their defined range.
  std::mt19937 random(7);
  // The results are thrown away. Converting an out-of-range float to an integer is undefined in
  // C++, so this loop is of most use in a build that checks for undefined behaviour. The constant
  // seed repeats the same patterns in each run.
  for (int i = 0; i < 200000; ++i) {
    // The cast is needed because the generator's result type may be wider than 32 bits, while
    // bit_cast demands equal sizes. The patterns include NaNs, infinities and subnormal numbers.
    const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
    const float w = std::bit_cast<float>(static_cast<uint32_t>(random()));
    (void)fastExp2(v);
    (void)fastLog2(v);
    (void)fastPow(v, w);
    (void)wrapTurn(v);
  }
}

TEST(FastApproximations, RoundHalvesToEvenLikeNearbyint) {
  // The large values sit where floats run out of fractions: 8388607.5 is the last half below 2^23,
  // and from 8388608 on each float is a whole number that must come back unchanged. 2.5 must give
  // 2 and 1.5 must also give 2.
  const float special[] = {0.5f,       1.5f,        2.5f,         -0.5f,      -1.5f,   -2.5f,
                           4194303.5f, 8388607.5f,  -8388607.5f,  8388608.0f, 3e9f,    -3e9f,
                           1e30f,      -1e30f,      kInf,         -kInf,      0.0f,    -0.0f,
                           1e-40f,     0.49999997f, -0.49999997f, 127.5f,     -127.5f, 128.5f};
  // What is compared is the distance to the rounded value. For a negative input that rounds to
  // zero this accepts either sign of zero, and for the infinities both sides become NaN. nearbyint
  // rounds halves to even in the default rounding mode, which the test relies on.
  for (float v : special)
    EXPECT_EQ(bitsOf(roundHalfEven(v) - v), bitsOf(std::nearbyint(v) - v)) << v;
  EXPECT_TRUE(std::isnan(roundHalfEven(kNaN)));

  std::mt19937 random(11);
  std::uniform_real_distribution<float> wide(-400.0f, 400.0f);
  for (int i = 0; i < 100000; ++i) {
    // Halves and values next to them, and arbitrary ones.
    const float half = std::round(wide(random)) + 0.5f;
    for (float v : {half, std::nextafter(half, 0.0f), std::nextafter(half, 1000.0f), wide(random)})
      ASSERT_EQ(roundHalfEven(v), std::nearbyint(v)) << v;
  }
}

// The estimate is the same on every processor: 12 significant bits of the quotient, within the
// hardware estimate's error of 1 / w at every float of [1, 2) and at every scale.
TEST(FastApproximations, ReciprocalEstimateHasTwelveBitsWithinTheError) {
  // Goes through all 2^23 fractions, which together with the exponent bits of 1.0 are the floats
  // from 1 up to but not including 2.
  for (uint32_t fraction = 0; fraction < (1u << 23); ++fraction) {
    const float w = std::bit_cast<float>(0x3f800000u | fraction);
    const float e = reciprocalEstimate(w);
    // A float has 23 fraction bits; with the low 11 clear, 12 remain.
    ASSERT_EQ(bitsOf(e) & 0x7ffu, 0u) << w;
    // The product of two floats is exact in double, so the check adds no error that could blur the
    // bound.
    ASSERT_LE(std::fabs(static_cast<double>(e) * w - 1.0), kEstimateError) << w;
    // The scale and sign checks run on a sample of about 2000 values. The step is odd, so the low
    // bits of the fraction vary from one sample to the next.
    if (fraction % 4099 == 0) {
      // Scaling by a power of two changes the exponent alone, so the estimate for w * 2^k must be
      // exactly e * 2^-k. Powers up to 100 keep both numbers clear of overflow and of the
      // subnormal range.
      for (int k : {-100, -20, -1, 1, 20, 100})
        ASSERT_EQ(reciprocalEstimate(std::ldexp(w, k)), std::ldexp(e, -k)) << w << " " << k;
      ASSERT_EQ(reciprocalEstimate(-w), -e) << w;
    }
  }
  // The quotient's low 11 bits round to nearest, ties to even (here up and into the exponent,
  // then down).
  EXPECT_EQ(bitsOf(reciprocalEstimate(1.5f)), 0x3f2aa800u);           // from 0x3f2aaaab
  // The low 11 bits of 0x3f7ffc00 are 0x400, exactly half a step of 0x800. The kept part is odd,
  // so the tie goes up and carries into the exponent, giving 1.0. In the next line the kept part
  // is even and the tie goes down.
  EXPECT_EQ(bitsOf(reciprocalEstimate(0x1.0004p+0f)), 0x3f800000u);   // from 0x3f7ffc00
  EXPECT_EQ(bitsOf(reciprocalEstimate(0x1.002c08p+0f)), 0x3f7fd000u); // from 0x3f7fd400
  // The sign of a zero carries over to the infinity, and an infinite input gives +0.0.
  EXPECT_EQ(reciprocalEstimate(0.0f), kInf);
  EXPECT_EQ(reciprocalEstimate(-0.0f), -kInf);
  EXPECT_EQ(bitsOf(reciprocalEstimate(kInf)), bitsOf(0.0f));
  EXPECT_TRUE(std::isnan(reciprocalEstimate(kNaN)));
}

// Out of range and NaN give x86's 0x80000000; the rest truncates toward zero.
TEST(FastApproximations, TruncationGivesTheIntegerOrTheOutOfRangeCode) {
  // Just below 2^31 floats lie 128 apart, so the largest one that fits is 2147483648 - 128 =
  // 2147483520. -2^31 fits as well, and its proper result is the same number as the out-of-range
  // code.
  const struct {
    float v;
    int32_t expected;
  } cases[] = {{0.0f, 0},
               {-0.0f, 0},
               {2.99f, 2},
               {-2.99f, -2},
               {0x1p31f, INT32_MIN},
               {std::nextafter(0x1p31f, 0.0f), 2147483520},
               {-0x1p31f, INT32_MIN},
               {std::nextafter(-0x1p31f, -1e30f), INT32_MIN},
               {1e30f, INT32_MIN},
               {kInf, INT32_MIN},
               {-kInf, INT32_MIN},
               {kNaN, INT32_MIN}};
  for (const auto &c : cases)
    EXPECT_EQ(truncateToInt32(c.v), c.expected) << c.v;
}

TEST(EdgeThinning, ExponentsAndThinnedWeights) {
  // t = fastPow(10, amount / 100), e = estimate of 1 / t; a weight of 0.5 raised to e.
  struct Case {
    float amount;
    float t;
    float e;
    float halfThinned;
    float halfTolerance;
  };
  // A positive amount gives an exponent below 1 and lifts partial weights, 0.5 to 0.969 at 100; a
  // negative one gives an exponent above 1 and pushes them down, 0.5 to 0.0023 at -100. A NaN in
  // the fourth column means that no thinned weight is checked for that row.
  const Case cases[] = {
      {100.0f, 10.0f, 0.1f, 0.969f, 5e-4f},
      {50.0f, 3.6274109f, 0.2757f, std::nanf(""), 0.0f},
      {-50.0f, 0.31650162f, 3.160f, std::nanf(""), 0.0f},
      {-100.0f, 0.11410761f, 8.764f, 0.0023f, 1e-5f},
  };
  for (const Case &c : cases) {
    const float t = fastPow(10.0f, c.amount * 0.01f);
    EXPECT_NEAR(t, c.t, 2e-7f * c.t) << c.amount;
    // The tolerance has two parts: the error of the reciprocal estimate, and 5e-4 for the expected
    // exponents being written with few digits.
    EXPECT_NEAR(thinningExponent(c.amount), c.e, kEstimateError * c.e + 5e-4f * c.e) << c.amount;
    if (!std::isnan(c.halfThinned)) {
      EXPECT_NEAR(thinEdges(0.5f, c.amount), c.halfThinned, c.halfTolerance) << c.amount;
    }
    // Weights 0 and 1 stay as they are.
    EXPECT_EQ(thinEdges(0.0f, c.amount), 0.0f) << c.amount;
    EXPECT_EQ(thinEdges(1.0f, c.amount), 1.0f) << c.amount;
  }
  // The power is too small for the approximation and must end at exactly 0, not at a tiny or
  // negative weight.
  EXPECT_EQ(thinEdges(1e-5f, -100.0f), 0.0f);
}

TEST(ColourMeasures, KnownColours) {
  struct Case {
    const char *colour;
    float r, g, b;
    float hue;
  };
  // Hues are fractions of a turn. Red is left out because it lies on the seam where 0 and 1 meet,
  // and is checked on its own below.
  const Case cases[] = {
      {"yellow", 1, 1, 0, 0.1725f}, {"green", 0, 1, 0, 0.3417f},   {"cyan", 0, 1, 1, 0.5f},
      {"blue", 0, 0, 1, 0.6725f},   {"magenta", 1, 0, 1, 0.8417f},
  };
  for (const Case &c : cases) {
    const Chroma ch = chromaOf(c.r, c.g, c.b);
    EXPECT_NEAR(hueOf(ch.cb, ch.cr), c.hue, 1e-4f) << c.colour;
    // Saturation is the length of the chroma vector times the square root of 2, so even full
    // colours stay below 1. For yellow, cb = -0.5 and cr = 0.081 give a length of 0.507 and a
    // saturation of about 0.716.
    const float s = saturationOf(ch.cb, ch.cr);
    EXPECT_GT(s, 0.71f) << c.colour;
    EXPECT_LT(s, 0.77f) << c.colour;
  }
  // Pure red's rotated y is a tiny negative number, so it sits at the top of the circle.
  const Chroma red = chromaOf(1, 0, 0);
  EXPECT_EQ(hueOf(red.cb, red.cr), 1.0f);

  // No chroma: the arc tangent of (-0, +0) is -0, which compares equal to 0.
  EXPECT_EQ(hueOf(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(saturationOf(0.0f, 0.0f), 0.0f);
  // sqrtf(0.5) times the single-precision sqrt(2) rounds to the float just below 1.
  EXPECT_EQ(saturationOf(0.5f, 0.5f), 0.99999994f);
  EXPECT_EQ(saturationOf(-0.5f, 0.5f), 0.99999994f);
  // Unclamped this would be about 1.2, so the result shows the upper limit at work.
  EXPECT_EQ(saturationOf(0.6f, 0.6f), 1.0f);
  EXPECT_EQ(lumaOf(-0.25f), 0.0f);
  EXPECT_EQ(lumaOf(1.5f), 1.0f);
  EXPECT_EQ(lumaOf(0.25f), 0.25f);
  // A NaN must pass through the clamp instead of turning into one of the bounds.
  EXPECT_TRUE(std::isnan(clampUnit(kNaN)));
}

TEST(Wrapping, WholeTurns) {
  struct Case {
    float v, wrapped;
  };
  // 1 stays 1, while larger whole numbers go to 0 and negative ones to 1, so the result lies in 0
  // to 1 with both ends possible. Floats as large as 1e30 are whole numbers and follow the same
  // rule.
  const Case cases[] = {{1.0f, 1.0f},   {-1.0f, 1.0f},  {1.25f, 0.25f}, {-0.25f, 0.75f},
                        {0.0f, 0.0f},   {0.5f, 0.5f},   {2.0f, 0.0f},   {-2.0f, 1.0f},
                        {1e30f, 0.0f},  {-1e30f, 1.0f}, {3e9f, 0.0f},   {-3e9f, 1.0f},
                        {3.75f, 0.75f}, {-3.75f, 0.25f}};
  for (const Case &c : cases)
    EXPECT_EQ(wrapTurn(c.v), c.wrapped) << c.v;
  EXPECT_TRUE(std::isnan(wrapTurn(kNaN)));
  // wrapOnce adds a turn to a negative value but leaves 1.5 as it is, so it is no substitute for
  // wrapTurn where a value may exceed 1.
  EXPECT_EQ(wrapOnce(-0.25f), 0.75f);
  EXPECT_EQ(wrapOnce(1.5f), 1.5f);
}

TEST(Windows, EdgeCases) {
  struct Case {
    const char *what;
    float value;
    float expected;
  };
  // The window arguments are start, end and value. A start equal to the end is an empty window,
  // while a start above the end runs through the top of the scale, so 0.8 to 0.2 holds 0.9 and 0.1
  // but not 0.5. That is why a start a hair above the end covers the whole circle. For
  // rangeMembership the first four arguments are the outer start, start, end and outer end.
  const Case cases[] = {
      {"empty window at its start", insideWindow(0.3f, 0.3f, 0.3f), 0.0f},
      {"empty window elsewhere", insideWindow(0.3f, 0.3f, 0.7f), 0.0f},
      {"start a hair above end is the whole circle", insideWindow(0.5000005f, 0.5f, 0.0f), 1.0f},
      {"whole circle at 0.25", insideWindow(0.5000005f, 0.5f, 0.25f), 1.0f},
      {"whole circle at 0.9", insideWindow(0.5000005f, 0.5f, 0.9f), 1.0f},
      {"0.5 to 1 contains 0", insideWindow(0.5f, 1.0f, 0.0f), 1.0f},
      {"0.5 to 1 contains 1e-8", insideWindow(0.5f, 1.0f, 1e-8f), 1.0f},
      {"0.5 to 1 does not contain 0.001", insideWindow(0.5f, 1.0f, 0.001f), 0.0f},
      {"hue 0 to 0.1 does not contain pure red (1.0)", insideWindow(0.0f, 0.1f, 1.0f), 0.0f},
      {"hue 0.95 to 0.05 contains pure red", insideWindow(0.95f, 0.05f, 1.0f), 1.0f},
      {"start above end takes the top", insideWindow(0.8f, 0.2f, 0.9f), 1.0f},
      {"start above end takes the bottom", insideWindow(0.8f, 0.2f, 0.1f), 1.0f},
      {"start above end leaves the middle", insideWindow(0.8f, 0.2f, 0.5f), 0.0f},
      {"ramp of width 0", risingRamp(0.3f, 0.3f, 0.3f), 0.0f},
      {"ramp of width 0 below", risingRamp(0.3f, 0.3f, 0.29f), 0.0f},
      {"falling ramp of width 0", fallingRamp(0.6f, 0.6f, 0.6f, true), 0.0f},
      {"linear falling ramp 0.8 to 1.3 at 0.5", fallingRamp(0.8f, 1.3f, 0.5f, true), 0.0f},
      {"start = end, end softness 0.1, at end", rangeMembership(0.3f, 0.3f, 0.3f, 0.4f, 0.3f, true),
       1.0f},
      {"start = end, no softness, at end", rangeMembership(0.3f, 0.3f, 0.3f, 0.3f, 0.3f, true),
       0.0f},
      {"hard edge just below start", rangeMembership(0.3f, 0.3f, 0.6f, 0.6f, 0.2999f, true), 0.0f},
      {"hard edge just above end", rangeMembership(0.3f, 0.3f, 0.6f, 0.6f, 0.6001f, true), 0.0f},
      {"core", rangeMembership(0.2f, 0.3f, 0.6f, 0.7f, 0.45f, true), 1.0f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.value, c.expected) << c.what;

  // The linear falling ramp above 0.8 wraps its outer bound 1.3 onto the bottom of the scale.
  EXPECT_NEAR(fallingRamp(0.8f, 1.3f, 0.0f, true), 0.6f, 1e-3f);
  // The ramp is 0.5 wide and ends at 1.3, so at 1.0 it has (1.3 - 1.0) / 0.5 = 0.6 left. The value
  // 0.0 in the line before counts as the same place and gives the same result.
  EXPECT_NEAR(fallingRamp(0.8f, 1.3f, 1.0f, true), 0.6f, 1e-3f);

  // Halfway up and down a ramp of width 0.1, to within the reciprocal estimate's error.
  EXPECT_NEAR(rangeMembership(0.2f, 0.3f, 0.6f, 0.7f, 0.25f, true), 0.5f, 0.5f * kEstimateError);
  // (0.7 - 0.65) / 0.1 is 0.5. The estimate's error is relative, hence the factor of 0.5 in the
  // tolerance.
  EXPECT_NEAR(rangeMembership(0.2f, 0.3f, 0.6f, 0.7f, 0.65f, true), 0.5f, 0.5f * kEstimateError);
}

TEST(Memberships, WholeTurnHueSoftnessActsAsNone) {
  QualifierSettings whole{};
  whole.hueStart = 0.25f;
  whole.hueEnd = 0.5f;
  // A softness of a full turn puts the outer bound at 0.25 - 1 = -0.75, which on the circle is
  // 0.25 again, so the ramp has no width.
  whole.hueStartSoftness = 1.0f;
  whole.hueEndSoftness = 1.0f;
  QualifierSettings none = whole;
  none.hueStartSoftness = 0.0f;
  none.hueEndSoftness = 0.0f;
  for (int i = 0; i <= 1000; ++i) {
    const float h = static_cast<float>(i) / 1000.0f;
    // Both edges belong to the window, and the samples hit them exactly: 250 / 1000 and 500 / 1000
    // have exact float values.
    const float expected = (h >= 0.25f && h <= 0.5f) ? 1.0f : 0.0f;
    EXPECT_EQ(hueMembership(h, whole), expected) << h;
    EXPECT_EQ(hueMembership(h, none), expected) << h;
    EXPECT_EQ(invertedHueMembership(h, whole), 1.0f - expected) << h;
  }
}

TEST(Memberships, ReadTheirOwnMembers) {
  // The three measures get clearly different bounds, so a function that read another measure's
  // members would miss its expected value. Luma 0.5, for example, is in the luma core but outside
  // the saturation range, which ends at 0.2 + 0.2 = 0.4.
  QualifierSettings s{};
  s.lumaStartSoftness = 0.1f;
  s.lumaStart = 0.4f;
  s.lumaEndSoftness = 0.0f;
  s.lumaEnd = 0.6f;
  s.saturationStartSoftness = 0.0f;
  s.saturationStart = 0.1f;
  s.saturationEndSoftness = 0.2f;
  s.saturationEnd = 0.2f;
  s.hueStartSoftness = 0.05f;
  s.hueStart = 0.95f;
  s.hueEndSoftness = 0.0f;
  s.hueEnd = 0.05f;
  struct Case {
    const char *what;
    float value;
    float expected;
    float tolerance;
  };
  // The ramp cases sit at midpoints: luma rises from 0.3 to 0.4, saturation falls from 0.2 to 0.4
  // and hue rises from 0.9 to 0.95. They get a tolerance because ramps go through the reciprocal
  // estimate; cores and outside values must be exact.
  const Case cases[] = {
      {"luma core", lumaMembership(0.5f, s), 1.0f, 0.0f},
      {"luma ramp", lumaMembership(0.35f, s), 0.5f, 1e-3f},
      {"luma hard end", lumaMembership(0.61f, s), 0.0f, 0.0f},
      {"luma inverted ramp", invertedLumaMembership(0.35f, s), 0.5f, 1e-3f},
      {"saturation core", saturationMembership(0.15f, s), 1.0f, 0.0f},
      {"saturation falling ramp", saturationMembership(0.3f, s), 0.5f, 1e-3f},
      {"saturation inverted core", invertedSaturationMembership(0.15f, s), 0.0f, 0.0f},
      {"hue through 0", hueMembership(0.0f, s), 1.0f, 0.0f},
      {"hue ramp below 0.95 (wrapped outer bound 0.9)", hueMembership(0.925f, s), 0.5f, 1e-3f},
      {"hue outside", hueMembership(0.5f, s), 0.0f, 0.0f},
      {"hue inverted outside", invertedHueMembership(0.5f, s), 1.0f, 0.0f},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

} // namespace
} // namespace HXFilter
