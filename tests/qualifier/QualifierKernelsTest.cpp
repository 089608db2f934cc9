// The kernel index, and every entry of the kernel table against one general kernel that reads
// its switches at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "qualifier/ColorHelpers.h"
#include "qualifier/QualifierKernels.h"
#include "qualifier/QualifierSettings.h"

// Counts the C library's arc-tangent calls made by the code under test and forwards them.
namespace {
// A plain int without locking, so the counted code has to run on one thread at a time. Each test
// that relies on it sets it to 0 just before its call.
int gArcTangentCalls = 0;
}
// Defined with C linkage under the library's own name, so calls to atan2f linked into this program
// arrive here and not in the C library.
extern "C" float atan2f(float y, float x) noexcept {
  using Function = float (*)(float, float);
  // RTLD_NEXT finds the next definition after this one in the search order. A plain call to atan2f
  // here would come back to this function without end. The static keeps the pointer, so the lookup
  // is done on the first call only.
  static const Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "atan2f"));
  ++gArcTangentCalls;
  return next(y, x);
}

namespace HXFilter {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every range full, the hue test left out, no mode: index 56.
QualifierSettings allFull() {
  // The members not set below (the saturation and luma starts, the softnesses, the edge thinning)
  // have to come out of the empty braces as 0 for the ranges to count as full.
  QualifierSettings s{};
  s.hueStart = 0.0f;
  s.hueEnd = 1.0f;
  s.saturationEnd = 1.0f;
  s.lumaEnd = 1.0f;
  s.invertMode = 1;
  // This flag, and not the bounds 0 and 1 above, leaves the hue test out: clearing it alone turns
  // index 56 into 48.
  s.hueWholeCircle = 1;
  return s;
}

// Windows with cores and ramps in the middle of every scale.
QualifierSettings middleWindows() {
  // With their softnesses the hue window ramps up from 0.25 to 0.3 and down from 0.4 to 0.45, the
  // other two from 0.2 to 0.3 and from 0.6 to 0.7. No range is full and hueWholeCircle stays 0, so
  // these settings select entry 0, which makes all three tests.
  QualifierSettings s{};
  s.hueStartSoftness = 0.05f;
  s.hueStart = 0.3f;
  s.hueEndSoftness = 0.05f;
  s.hueEnd = 0.4f;
  s.saturationStartSoftness = 0.1f;
  s.saturationStart = 0.3f;
  s.saturationEndSoftness = 0.1f;
  s.saturationEnd = 0.6f;
  s.lumaStartSoftness = 0.1f;
  s.lumaStart = 0.3f;
  s.lumaEndSoftness = 0.1f;
  s.lumaEnd = 0.6f;
  s.invertMode = 1;
  return s;
}

// The expected numbers are sums of switches: 1 Invert Mask, 2 edge thinning, 4 Invert Limit Color,
// 8 no hue test, 16 no saturation test, 32 no luma test. All ranges full is 8 + 16 + 32 = 56. A
// luma range that is not full loses the 32 and gives 24.
TEST(KernelIndex, SwitchesAndFullnessBoundaries) {
  struct Case {
    const char *what;
    void (*change)(QualifierSettings &);
    uint32_t index;
  };
  const Case cases[] = {
      {"all full, None", [](QualifierSettings &) {}, 56},
      {"Invert Mask", [](QualifierSettings &s) { s.invertMode = 3; }, 57},
      {"Invert Limit Color", [](QualifierSettings &s) { s.invertMode = 2; }, 60},
      {"invertMode 0 is None", [](QualifierSettings &s) { s.invertMode = 0; }, 56},
      {"invertMode 4 is None", [](QualifierSettings &s) { s.invertMode = 4; }, 56},
      {"edge thinning", [](QualifierSettings &s) { s.edgeThinning = 0.5f; }, 58},
      {"edge thinning -0.0 is 0", [](QualifierSettings &s) { s.edgeThinning = -0.0f; }, 56},
      {"edge thinning NaN", [](QualifierSettings &s) { s.edgeThinning = kNaN; }, 58},
      {"hue test made", [](QualifierSettings &s) { s.hueWholeCircle = 0; }, 48},
      {"luma end 0.999999 is full", [](QualifierSettings &s) { s.lumaEnd = 0.999999f; }, 56},
      {"luma end 0.999998 is not", [](QualifierSettings &s) { s.lumaEnd = 0.999998f; }, 24},
      {"luma start 1e-6 is full", [](QualifierSettings &s) { s.lumaStart = 1e-6f; }, 56},
      {"luma start above 1e-6 is not",
       [](QualifierSettings &s) { s.lumaStart = std::nextafter(1e-6f, 1.0f); }, 24},
      {"luma start softness 0.000002 is not full",
       [](QualifierSettings &s) { s.lumaStartSoftness = 0.000002f; }, 24},
      {"luma end softness 0.000002 is not full",
       [](QualifierSettings &s) { s.lumaEndSoftness = 0.000002f; }, 24},
      {"luma NaN start is not full", [](QualifierSettings &s) { s.lumaStart = kNaN; }, 24},
      {"saturation end 0.999998 is not full",
       [](QualifierSettings &s) { s.saturationEnd = 0.999998f; }, 40},
      {"saturation start softness 0.000002 is not full",
       [](QualifierSettings &s) { s.saturationStartSoftness = 0.000002f; }, 40},
      {"saturation NaN end is not full", [](QualifierSettings &s) { s.saturationEnd = kNaN; }, 40},
      {"hue softness plays no part", [](QualifierSettings &s) { s.hueStartSoftness = 0.3f; }, 56},
      {"nothing full, Invert Limit Color, thinning",
       [](QualifierSettings &s) {
         // The assignment replaces the whole struct, so the two changes have to follow it. The
         // result is 4 + 2 = 6: thinning counts whatever its sign, and none of the three tests is
         // left out.
         s = middleWindows();
         s.invertMode = 2;
         s.edgeThinning = -30.0f;
       },
       6},
  };
  for (const Case &c : cases) {
    QualifierSettings s = allFull();
    c.change(s);
    EXPECT_EQ(s.kernelIndex(), c.index) << c.what;
    // Compares function addresses, so the selection is held to the same table entry as the index.
    EXPECT_EQ(s.selectKernel(), kQualifierKernels[c.index]) << c.what;
  }
}

TEST(KernelTable, KernelsWithoutTestsReadNoPixel) {
  // Null pixel pointers: any read would fault.
  struct Case {
    uint32_t index;
    int32_t invertMode;
    float expected;
  };
  // With no test made the weight is a constant 1. Invert Mask turns that into 0, while Invert
  // Limit Color has no limit to invert and leaves it at 1.
  const Case cases[] = {{56, 1, 1.0f}, {57, 3, 0.0f}, {60, 2, 1.0f}};
  for (const Case &c : cases) {
    QualifierSettings s = allFull();
    s.invertMode = c.invertMode;
    ASSERT_EQ(s.kernelIndex(), c.index);
    EXPECT_EQ(s.selectKernel()(nullptr, nullptr, nullptr, &s), c.expected) << c.index;
  }
  QualifierSettings thinning = allFull();
  // Gives an exponent of about 10, but 1 to that power is still 1, so the expected values stay
  // exact. The loop goes through the table because these settings would select only entry 58.
  thinning.edgeThinning = -100.0f;
  for (uint32_t j = 0; j < 8; ++j) {
    const float expected = (j & InvertMask) != 0 ? 0.0f : 1.0f;
    EXPECT_EQ(kQualifierKernels[56 + j](nullptr, nullptr, nullptr, &thinning), expected) << j;
  }
  // Without saturation and hue tests only Y is read.
  const float y = 0.45f;
  // Y at 0.45 lies in the luma core of 0.3 to 0.6. Entries 24 to 31 make the luma test alone, in
  // each combination of the three mode bits.
  QualifierSettings luma = middleWindows();
  for (uint32_t j = 0; j < 8; ++j)
    EXPECT_FALSE(std::isnan(kQualifierKernels[24 + j](&y, nullptr, nullptr, &luma))) << j;
}

// The hue's angle is the effect's own (arcTangent), so that no C library or processor changes
// it: no kernel calls the library's, hue tests included.
TEST(KernelTable, NoKernelCallsTheCLibrarysArcTangent) {
  const QualifierSettings s = middleWindows();
  const float y = 0.5f, cb = -0.1f, cr = 0.2f;
  // Goes through the table, since these settings would select entry 0 only. Setting the counter
  // back for each entry lets a failure name the kernel at fault.
  for (uint32_t i = 0; i < kQualifierKernelCount; ++i) {
    gArcTangentCalls = 0;
    (void)kQualifierKernels[i](&y, &cb, &cr, &s);
    EXPECT_EQ(gArcTangentCalls, 0) << i;
  }
}

TEST(KernelTable, MeaningOfTheModes) {
  QualifierSettings s = middleWindows();
  // Hue window 0.3 to 0.4 holds green's hue (about 0.342).
  const float greenCb = -0.331264f, greenCr = -0.418688f;
  const float greenY = 0.587f;
  const float hueOfGreen = hueOf(greenCb, greenCr);
  // Guards the premise of the cases below. If hueOf moved green out of the window, they would no
  // longer test a pixel inside every core, so the test stops here.
  ASSERT_GT(hueOfGreen, 0.3f);
  ASSERT_LT(hueOfGreen, 0.4f);
  s.saturationStart = 0.1f;
  s.saturationEnd = 0.8f;
  s.saturationStartSoftness = 0.0f;
  // Zero softness gives the luma window hard edges at 0.5 and 0.7. Together with pixels well
  // inside or outside the other windows, this makes every expected weight exactly 0 or 1.
  s.lumaStart = 0.5f;
  s.lumaEnd = 0.7f;
  s.lumaStartSoftness = 0.0f;
  s.lumaEndSoftness = 0.0f;

  const float farY = 0.05f;
  const float greyCb = 0.0f, greyCr = 0.0f; // saturation 0 and hue 0
  const float lumaOnly = 0.6f;
  struct Case {
    const char *what;
    uint32_t index;
    const float *y, *cb, *cr;
    float expected;
  };
  // For grey under index 36, saturation 0 and hue 0 both miss their windows. Each membership of 0
  // is inverted to 1, and the product is 1. The luma-only rows can pass null chroma because their
  // kernel reads Y alone.
  const Case cases[] = {
      {"inside every core", 0, &greenY, &greenCb, &greenCr, 1.0f},
      {"outside the luma window", 0, &farY, &greenCb, &greenCr, 0.0f},
      {"grey: outside saturation and hue", 0, &greenY, &greyCb, &greyCr, 0.0f},
      {"Invert Mask inside every core", 1, &greenY, &greenCb, &greenCr, 0.0f},
      {"Invert Limit Color inside every core", 4, &greenY, &greenCb, &greenCr, 0.0f},
      {"Invert Limit Color, hue + saturation, grey: outside both", 32 + 4, &greenY, &greyCb,
       &greyCr, 1.0f},
      {"Invert Limit Color, luma only, inside the luma core", 8 + 16 + 4, &lumaOnly, nullptr,
       nullptr, 0.0f},
      {"Invert Limit Color, luma only, outside", 8 + 16 + 4, &farY, nullptr, nullptr, 1.0f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(kQualifierKernels[c.index](c.y, c.cb, c.cr, &s), c.expected) << c.what;

  // Inside the hue window, outside the saturation window: 0 under Invert Limit Color and under
  // None, 1 under Invert Mask (hue and saturation tests only).
  const float weakCb = greenCb * 0.05f, weakCr = greenCr * 0.05f;
  // One common factor on Cb and Cr keeps the angle, and so the hue, and lowers only the
  // saturation. The memberships are then hue 1 and saturation 0. Invert Limit Color swaps them to
  // 0 and 1, product 0; None gives 1 * 0 = 0; Invert Mask gives 1 - 0 = 1.
  ASSERT_LT(saturationOf(weakCb, weakCr), 0.1f);
  EXPECT_EQ(kQualifierKernels[32 + 4](&greenY, &weakCb, &weakCr, &s), 0.0f);
  EXPECT_EQ(kQualifierKernels[32](&greenY, &weakCb, &weakCr, &s), 0.0f);
  EXPECT_EQ(kQualifierKernels[32 + 1](&greenY, &weakCb, &weakCr, &s), 1.0f);

  // Cb = Cr = 0 is judged by hue 0: a hue window through 0 selects it, one that does not
  // rejects it (saturation test left out).
  QualifierSettings throughZero = s;
  // A start above the end makes the window run across the seam, from 0.9 up to 1 and on from 0 to
  // 0.1. Y stays in the luma core, so the hue alone decides the result.
  throughZero.hueStart = 0.9f;
  throughZero.hueEnd = 0.1f;
  EXPECT_EQ(kQualifierKernels[16](&greenY, &greyCb, &greyCr, &throughZero), 1.0f);
  EXPECT_EQ(kQualifierKernels[16](&greenY, &greyCb, &greyCr, &s), 0.0f);

  // A 0-to-1 hue window that is tested accepts every hue, so Invert Limit Color makes it 0.
  QualifierSettings wholeButTested = allFull();
  wholeButTested.hueWholeCircle = 0;
  wholeButTested.invertMode = 2;
  ASSERT_EQ(wholeButTested.kernelIndex(), 52u);
  EXPECT_EQ(wholeButTested.selectKernel()(&greenY, &greenCb, &greenCr, &wholeButTested), 0.0f);
}

// ---- The general kernel, its switches read at run time ----

float referenceLuma(float l, const QualifierSettings &s) {
  // The outer bounds are the core's bounds moved out by the softness: start 0.3 with softness 0.1
  // ramps from 0.2. They may fall outside 0 to 1 and are passed on as they are.
  return clampUnit(rangeMembership(s.lumaStart - s.lumaStartSoftness, s.lumaStart, s.lumaEnd,
                                   s.lumaEnd + s.lumaEndSoftness, l, true));
}
float referenceSaturation(float v, const QualifierSettings &s) {
  return clampUnit(rangeMembership(s.saturationStart - s.saturationStartSoftness, s.saturationStart,
                                   s.saturationEnd, s.saturationEnd + s.saturationEndSoftness, v,
                                   true));
}
float referenceHue(float h, const QualifierSettings &s) {
  // Hue is a circle, so the outer bounds go through wrapTurn: start 0.02 with softness 0.05 gives
  // -0.03, which is the hue 0.97. The last argument is false for hue only.
  return clampUnit(rangeMembership(wrapTurn(s.hueStart - s.hueStartSoftness), s.hueStart, s.hueEnd,
                                   wrapTurn(s.hueEnd + s.hueEndSoftness), h, false));
}

float generalKernel(uint32_t index, float y, float cb, float cr, const QualifierSettings &s) {
  const bool testHue = (index & SkipHue) == 0;
  const bool testSaturation = (index & SkipSaturation) == 0;
  const bool testLuma = (index & SkipLuma) == 0;
  const bool invertLimit = (index & InvertLimitColor) != 0;
  float mL = testLuma ? referenceLuma(lumaOf(y), s) : 1.0f;
  float mS = testSaturation ? referenceSaturation(saturationOf(cb, cr), s) : 1.0f;
  float mH = testHue ? referenceHue(hueOf(cb, cr), s) : 1.0f;
  // Each limit is inverted before the product, which differs from inverting the product:
  // memberships 1 and 0 give 0 here but 1 under Invert Mask. A limit that is not tested drops from
  // 1 to 0 here, so the branches below must keep it out of the product.
  if (invertLimit) {
    mL = clampUnit(1.0f - mL);
    mS = clampUnit(1.0f - mS);
    mH = clampUnit(1.0f - mH);
  }
  // The grouping matters. Float multiplication is not associative, so (mH * mS) * mL can differ in
  // its last bit from mH * (mS * mL) and fail the comparison.
  float w;
  if (testHue && testSaturation && testLuma)
    w = mH * (mS * mL);
  else if (testSaturation && testLuma)
    w = mS * mL;
  else if (testHue && testLuma)
    w = mH * mL;
  else if (testHue && testSaturation)
    w = mH * mS;
  else if (testLuma)
    w = mL;
  else if (testSaturation)
    w = mS;
  else if (testHue)
    w = mH;
  else
    w = 1.0f;
  // Thinning -100 gives t = 0.1 and e of about 10, so a weight of 0.5 falls to about 0.001.
  // Thinning 100 gives e of about 0.1 and lifts it to about 0.93. Weights 0 and 1 stay put.
  if ((index & ThinEdges) != 0) {
    const float t = fastPow(10.0f, s.edgeThinning * 0.01f);
    const float e = reciprocalEstimate(t);
    w = fastPow(w, e);
  }
  // Has to come after the thinning: 0.5 at thinning -100 ends near 0.999, while inverting first
  // would end near 0.001.
  if ((index & InvertMask) != 0)
    w = 1.0f - w;
  return w;
}

// Any NaN matches any other, as payload and sign may depend on the order of operands. Otherwise
// the bits decide, so 0.0 and -0.0 differ here although == calls them equal.
bool sameBits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Pseudo-random settings with the special values that steer the branches: exact 0 and 1, empty
// and reversed windows, whole turns, full ranges, now and then a NaN.
class RandomQualifier {
public:
  explicit RandomQualifier(uint32_t seed) : random_(seed) {}

  float unit() {
    switch (pick(12)) {
    case 0:
      return 0.0f;
    case 1:
      return 1.0f;
    case 2:
      return 0.5f;
    default:
      return uniform(0.0f, 1.0f);
    }
  }
  float softness() {
    switch (pick(8)) {
    case 0:
    case 1:
      return 0.0f;
    case 2:
      return 1.0f;
    default:
      return uniform(0.0f, 0.3f);
    }
  }
  QualifierSettings settings() {
    QualifierSettings s{};
    // Each row is ordered start softness, start, end softness, end. The loop below relies on that
    // order.
    float *ranges[3][4] = {{&s.hueStartSoftness, &s.hueStart, &s.hueEndSoftness, &s.hueEnd},
                           {&s.saturationStartSoftness, &s.saturationStart,
                            &s.saturationEndSoftness, &s.saturationEnd},
                           {&s.lumaStartSoftness, &s.lumaStart, &s.lumaEndSoftness, &s.lumaEnd}};
    for (auto &range : ranges) {
      *range[0] = softness();
      *range[1] = unit();
      *range[2] = softness();
      *range[3] = unit();
      // Start and end are drawn independently, so reversed windows turn up by themselves, but
      // equal bounds would be rare without this.
      if (pick(6) == 0)
        *range[3] = *range[1]; // empty window
      if (pick(40) == 0)
        *range[pick(4)] = kNaN;
    }
    const float thinning[] = {0.0f, 100.0f, -100.0f, 50.0f, -50.0f};
    s.edgeThinning = pick(3) == 0 ? thinning[pick(5)] : uniform(-100.0f, 100.0f);
    if (pick(100) == 0)
      s.edgeThinning = kNaN;
    s.invertMode = static_cast<int32_t>(pick(3)) + 1;
    s.hueWholeCircle = static_cast<uint8_t>(pick(2));
    return s;
  }
  // Luma and chroma a little beyond their nominal ranges, greys, exact zeros, rare NaNs.
  void pixel(float &y, float &cb, float &cr) {
    y = uniform(-0.1f, 1.1f);
    cb = uniform(-0.6f, 0.6f);
    cr = uniform(-0.6f, 0.6f);
    switch (pick(10)) {
    case 0:
      cb = cr = 0.0f;
      break;
    case 1:
      // Tiny chroma that is not exactly 0 goes past any test for exact zero and still yields a
      // hue, with a saturation near 0.
      cb = uniform(-1e-9f, 1e-9f);
      cr = uniform(-1e-9f, 1e-9f);
      break;
    case 2:
      y = unit();
      break;
    default:
      break;
    }
    // The NaN lands on Y or Cb, never on Cr.
    if (pick(200) == 0)
      (pick(2) == 0 ? y : cb) = kNaN;
  }

private:
  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  float uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }
  // Settings and pixels draw from this one engine, so adding or moving a draw changes every later
  // value of the run.
  std::mt19937 random_;
};

TEST(KernelTable, EveryEntryMatchesTheGeneralKernelBitForBit) {
  RandomQualifier random(20240601);
  constexpr int kSettings = 200;
  constexpr int kPixelsPerSettings = 25;
  for (int n = 0; n < kSettings; ++n) {
    const QualifierSettings s = random.settings();
    const float *members = &s.hueStartSoftness;
    // Cleared by a NaN among the settings. The bit comparison still applies then; only the check
    // that the weight lies between 0 and 1 is dropped.
    bool finite = true;
    for (int m = 0; m < 16; ++m)
      finite = finite && !std::isnan(members[m]);
    for (int p = 0; p < kPixelsPerSettings; ++p) {
      float y, cb, cr;
      random.pixel(y, cb, cr);
      // Runs all entries, whatever the settings would select: 200 settings, 25 pixels and 64
      // entries make 320,000 comparisons. The assertions stop at the first mismatch, which keeps
      // the output readable.
      for (uint32_t i = 0; i < kQualifierKernelCount; ++i) {
        const float expected = generalKernel(i, y, cb, cr, s);
        const float actual = kQualifierKernels[i](&y, &cb, &cr, &s);
        ASSERT_TRUE(sameBits(actual, expected))
            << "kernel " << i << " at Y " << y << " Cb " << cb << " Cr " << cr << ": " << actual
            << " expected " << expected;
        // For inputs that are all numbers the weight lies between 0 and 1.
        if (finite && !std::isnan(y + cb + cr)) {
          ASSERT_TRUE(actual >= 0.0f && actual <= 1.0f) << "kernel " << i << ": " << actual;
        }
      }
      // The entry that selectKernel takes for these settings is the same function.
      ASSERT_EQ(s.selectKernel(), kQualifierKernels[s.kernelIndex()]);
    }
  }
}

} // namespace
} // namespace HXFilter
