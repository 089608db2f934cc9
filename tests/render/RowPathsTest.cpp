// The fast rows against the plain row, bit for bit: the curve memos, the constant weight and
// the kernel cache, on rows of odd widths holding every code of "bgra", every code of "Bgra" and
// values that are no code at all, through curves of many shapes, in the three output modes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ImageConversion.h"
#include "qualifier/QualifierKernels.h"
#include "render/CorrectRow.h"
#include "render/CurveEvaluation.h"
#include "render/CurveMemo.h"
#include "render/FloatBlock.h"
#include "render/KernelCache.h"
#include "render/VectorKernelSettings.h"
#include "render/VectorRowSelection.h"
#include "simd/InstructionSet.h"
#include "tests/render/RenderFixtures.h"
#include "tests/support/SimdSwitch.h"

namespace {

using HXFilter::CorrectRowFunction;
using HXFilter::CurveMemos;
using HXFilter::CurvePath;
using HXFilter::OutputMode;
using HXFilter::RowCorrection;
using HXFilter::WeightSource;
using rendertest::CurvePoint;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr OutputMode kModes[] = {OutputMode::Composite, OutputMode::Luma, OutputMode::Mask};
constexpr CurvePath kFastPaths[] = {CurvePath::EvaluatedAscending, CurvePath::Memo8,
                                    CurvePath::Memo16};
// Row widths in turn; the frame's rows share its memos, as in the pipeline.
constexpr int32_t kRowWidths[] = {1, 3, 17, 255, 257, 1023, 4095, 7};

const char *modeName(OutputMode mode) {
  switch (mode) {
  case OutputMode::Composite:
    return "composite";
  case OutputMode::Luma:
    return "luma";
  default:
    return "mask";
  }
}

// Master, red, green, blue.
struct CurveSet {
  std::string name;
  std::vector<CurvePoint> curves[4];
};

std::vector<CurvePoint> randomPoints(std::mt19937 &random, int count, bool sorted) {
  std::uniform_real_distribution<float> level(0.0f, 255.0f);
  std::vector<float> xs(count);
  for (float &x : xs)
    x = level(random);
  if (sorted)
    std::sort(xs.begin(), xs.end());
  std::vector<CurvePoint> points;
  for (float x : xs)
    points.push_back({x, level(random)});
  return points;
}

std::vector<CurveSet> curveSets() {
  std::mt19937 random(2024);
  std::vector<CurveSet> sets;
  const std::vector<CurvePoint> identity = {{0, 0}, {255, 255}};
  sets.push_back({"identity", {identity, identity, identity, identity}});
  sets.push_back({"known",
                  {{{0, 0}, {64, 96}, {192, 160}, {255, 255}},
                   {{0, 255}, {128, 0}},
                   {{20, 40}, {200, 220}},
                   {{50, 100}}}});
  for (int i = 0; i < 3; ++i) {
    CurveSet s{"random sorted " + std::to_string(i), {}};
    for (int c = 0; c < 4; ++c)
      s.curves[c] = randomPoints(random, 2 + static_cast<int>(random() % 15), true);
    sets.push_back(s);
  }
  CurveSet unsorted{"random unsorted", {}};
  for (int c = 0; c < 4; ++c)
    unsorted.curves[c] = randomPoints(random, 3 + 4 * c, false);
  sets.push_back(unsorted);
  sets.push_back({"repeated x",
                  {{{0, 0}, {100, 50}, {100, 200}, {255, 255}},
                   {{10, 10}, {0, 0}, {255, 255}},
                   {{0, 0}, {128, 64}, {128, 64}, {128, 200}, {255, 255}},
                   {{60, 30}, {60, 90}}}});
  sets.push_back({"repeated x ascending",
                  {{{0, 0}, {100, 50}, {100, 200}, {255, 255}},
                   {{0, 0}, {128, 64}, {128, 64}, {128, 200}, {255, 255}},
                   {{60, 30}, {60, 90}},
                   {{0, 0}, {0, 0}, {0, 0}, {255, 255}}}});
  // Signed zeros among the points: the vector rows must keep their signs.
  sets.push_back({"signed zeros",
                  {{{-0.0f, 0}, {128, -0.0f}, {255, 255}},
                   {{0, 10}, {100, -0.0f}, {255, 255}},
                   {{-0.0f, -0.0f}, {255, 255}},
                   {{0, 30}, {64, -0.0f}, {200, 240}}}});
  // No points at all, a lone (0, 0) that is dropped as empty, and leading empty slots.
  sets.push_back({"empty", {{}, {}, {{0, 0}}, {{0, 0}, {0, 0}, {30, 200}}}});
  // Lines beyond the end points with slope -1, +1 and flat, and end points outside 0..255.
  sets.push_back({"open ends",
                  {{{30, 255}, {220, 0}},
                   {{40, 0}, {200, 255}},
                   {{40, 100}, {200, 120}},
                   {{-20, 10}, {300, 250}}}});
  // One memo for all three channels; then red and blue share one and green, which differs in
  // a single point, has its own.
  const std::vector<CurvePoint> shared = randomPoints(random, 6, true);
  sets.push_back({"shared", {randomPoints(random, 4, true), shared, shared, shared}});
  std::vector<CurvePoint> nearlyShared = shared;
  nearlyShared[2].y += 1.0f;
  sets.push_back({"red and blue shared", {identity, shared, nearlyShared, shared}});
  return sets;
}

float codeValue(int32_t code, int32_t codeMax) {
  return static_cast<float>(code) / static_cast<float>(codeMax); // as the conversion decodes
}

// BGRA pixels holding every code of 0..codeMax in each colour channel, repeats times over,
// each channel in its own order.
std::vector<float> everyCode(int32_t codeMax, int repeats, uint32_t seed) {
  std::mt19937 random(seed);
  const size_t codes = static_cast<size_t>(codeMax) + 1;
  std::vector<float> pixels;
  for (int r = 0; r < repeats; ++r) {
    std::vector<int32_t> order[3];
    for (auto &o : order) {
      o.resize(codes);
      for (size_t k = 0; k < codes; ++k)
        o[k] = static_cast<int32_t>(k);
      std::shuffle(o.begin(), o.end(), random);
    }
    for (size_t k = 0; k < codes; ++k) {
      for (const auto &o : order)
        pixels.push_back(codeValue(o[k], codeMax));
      pixels.push_back(codeValue(static_cast<int32_t>(random() % codes), codeMax));
    }
  }
  return pixels;
}

// Values that are no code, mixed with codes whose memo slots they take: neighbouring floats,
// midpoints between codes, signed zeros, NaN, infinities, subnormals, and values outside 0..1.
std::vector<float> notCodes(uint32_t seed) {
  std::vector<float> values = {0.0f,    -0.0f, kNaN, kInf,  -kInf, 1e-40f, -1e-40f, 1e-30f,
                               -1e-30f, 1.0f,  1.5f, -0.5f, 2.0f,  1e30f,  -1e30f,  0.5f};
  for (int32_t codeMax : {255, 65535}) {
    const int32_t step = codeMax == 255 ? 5 : 1021;
    for (int32_t k = 0; k <= codeMax; k += step) {
      const float v = codeValue(k, codeMax);
      values.push_back(v);
      values.push_back(std::nextafter(v, 2.0f));
      values.push_back(std::nextafter(v, -2.0f));
      values.push_back((static_cast<float>(k) + 0.5f) / static_cast<float>(codeMax));
    }
  }
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> around(-0.1f, 1.1f);
  for (int i = 0; i < 500; ++i)
    values.push_back(around(random));
  std::vector<float> pixels;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> channel[3] = {values, values, values};
    for (auto &c : channel)
      std::shuffle(c.begin(), c.end(), random);
    for (size_t i = 0; i < values.size(); ++i) {
      for (const auto &c : channel)
        pixels.push_back(c[i]);
      pixels.push_back(channel[0][(i + 1) % values.size()]);
    }
  }
  return pixels;
}

struct PixelSet {
  const char *name;
  std::vector<float> pixels;
  CurvePath memo; // the memo whose codes these are; Evaluated for no codes
};

const std::vector<PixelSet> &pixelSets() {
  static const std::vector<PixelSet> sets = {
      {"every bgra code", everyCode(255, 3, 8), CurvePath::Memo8},
      {"every Bgra code", everyCode(65535, 1, 16), CurvePath::Memo16},
      {"no codes", notCodes(1), CurvePath::Evaluated},
  };
  return sets;
}

// Mask weights on both sides of the threshold, NaN and out of range among them.
std::vector<float> planeWeights(size_t count) {
  const float given[] = {0.0f, 0.001f, 0.0011f, 0.5f, 1.0f, kNaN, -1.0f, 1.5f};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> weights(count);
  for (size_t i = 0; i < count; ++i)
    weights[i] = i % 3 == 0 ? given[i / 3 % 8] : unit(random);
  return weights;
}

// The pixels through f, row by row in the widths above; in place when asked. The rows are
// moved offset floats along, off the alignment of the vectors, in both buffers.
std::vector<float> runRows(CorrectRowFunction f, const std::vector<float> &pixels,
                           const std::vector<float> &weights, const RowCorrection &c, bool inPlace,
                           size_t offset = 0) {
  std::vector<float> in(offset), out(offset + pixels.size(), -7.0f);
  in.insert(in.end(), pixels.begin(), pixels.end());
  if (inPlace)
    out = in;
  const int32_t total = static_cast<int32_t>(pixels.size() / 4);
  for (int32_t x = 0, row = 0; x < total; ++row) {
    const int32_t width = std::min(kRowWidths[row % std::size(kRowWidths)], total - x);
    const size_t at = offset + 4 * static_cast<size_t>(x);
    f(inPlace ? &out[at] : &in[at], &out[at], &weights[static_cast<size_t>(x)], width, c);
    x += width;
  }
  return std::vector<float>(out.begin() + static_cast<std::ptrdiff_t>(offset), out.end());
}

// Bit for bit, NaNs included; names the first pixel that differs.
::testing::AssertionResult sameBits(const std::vector<float> &expected,
                                    const std::vector<float> &actual,
                                    const std::vector<float> &in) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0)
      return ::testing::AssertionFailure()
             << "pixel " << i / 4 << " channel " << i % 4 << ": input " << in[i] << ", plain "
             << expected[i] << ", fast " << actual[i];
  }
  return ::testing::AssertionSuccess();
}

class FastRows : public ::testing::TestWithParam<CurveSet> {
protected:
  void SetUp() override {
    for (int c = 0; c < 4; ++c)
      settings.setCurve(c, GetParam().curves[c]);
    // A luma window with ramps: kernel weights of 0, 1 and fractions between.
    HXFilter::QualifierSettings &q = settings.record.qualifier;
    q.lumaStartSoftness = 0.1f;
    q.lumaStart = 0.3f;
    q.lumaEnd = 0.7f;
    q.lumaEndSoftness = 0.1f;
    curves = std::make_unique<rendertest::PreparedCurves>(settings.record);
  }
  rendertest::TestSettings settings;
  std::unique_ptr<rendertest::PreparedCurves> curves;
};

const char *pathName(CurvePath path) {
  switch (path) {
  case CurvePath::EvaluatedAscending:
    return "counting search";
  case CurvePath::Memo8:
    return "memo of 256";
  case CurvePath::Memo16:
    return "memo of 65536";
  default:
    return "bisection";
  }
}

bool allPointsAscend(const RowCorrection &c) {
  for (const HXFilter::CurveRef &curve : {c.master, c.red, c.green, c.blue}) {
    if (!HXFilter::pointsAscend(curve.x, curve.n))
      return false;
  }
  return true;
}

// The fast paths on every pixel set: a memo that does not fit the codes (the 8-bit one on
// 16-bit codes) only answers less often; the counting search runs only where every curve's
// points ascend, as in the pipeline. The memo paths also through the vector rows of every
// instruction set this processor has, whatever the order of the points, with the kernel called
// per pixel and with its weights lane by lane: each from empty memos (mostly misses, which
// learn) and then again in place on the memos so learned (mostly hits), the rows one float off
// the vectors' alignment.
TEST_P(FastRows, GiveThePlainBits) {
  const bool ascending = allPointsAscend(curves->correction);
  HXFilter::VectorKernelSettings vectorKernel{};
  ASSERT_TRUE(HXFilter::vectorKernelSettings(*curves->correction.qualifier, &vectorKernel));
  for (const PixelSet &set : pixelSets()) {
    const std::vector<float> weights = planeWeights(set.pixels.size() / 4);
    for (OutputMode mode : kModes) {
      for (WeightSource source :
           {WeightSource::Kernel, WeightSource::Plane, WeightSource::Constant}) {
        RowCorrection plain = curves->correction;
        plain.constantWeight = 0.5f;
        const std::vector<float> expected =
            runRows(HXFilter::selectCorrectRow(mode, source, CurvePath::Evaluated), set.pixels,
                    weights, plain, false);
        const auto check = [&](const std::vector<float> &actual, CurvePath path,
                               const std::string &route) {
          EXPECT_TRUE(sameBits(expected, actual, set.pixels))
              << set.name << ", " << modeName(mode) << ", weights " << static_cast<int>(source)
              << ", " << pathName(path) << ", " << route;
        };
        const auto withMemos = [&](CurveMemos &memos, CurvePath path) {
          EXPECT_EQ(memos.take(path, plain.red, plain.green, plain.blue),
                    path != CurvePath::EvaluatedAscending);
          RowCorrection fast = plain;
          for (int c = 0; c < 3; ++c)
            fast.memos[c] = memos.memo(c);
          return fast;
        };
        for (CurvePath path : kFastPaths) {
          if (path == CurvePath::EvaluatedAscending && !ascending)
            continue;
          const CorrectRowFunction row = HXFilter::selectCorrectRow(mode, source, path);
          for (bool inPlace : {false, true}) {
            if (source == WeightSource::Constant)
              break; // the constant weight's own test
            CurveMemos memos;
            check(runRows(row, set.pixels, weights, withMemos(memos, path), inPlace), path,
                  inPlace ? "plain, in place" : "plain");
          }
          if (path == CurvePath::EvaluatedAscending ||
              (set.memo != CurvePath::Evaluated && set.memo != path))
            continue; // the vector rows' own test; a memo on codes of another depth
          for (simd::Set isa : simd::kVectorSets) {
            if (!simd::processorHas(isa))
              continue;
            const CorrectRowFunction vector = HXFilter::vectorRowFor(isa, mode, source, path);
            ASSERT_NE(vector, nullptr);
            for (bool laneKernel : {false, true}) {
              if (laneKernel && source != WeightSource::Kernel)
                continue;
              CurveMemos memos;
              RowCorrection fast = withMemos(memos, path);
              fast.vectorKernel = laneKernel ? &vectorKernel : nullptr;
              const std::string route =
                  std::string(simd::nameOf(isa)) + (laneKernel ? ", vector kernel" : "");
              check(runRows(vector, set.pixels, weights, fast, false, 1), path, route);
              check(runRows(vector, set.pixels, weights, fast, true, 1), path,
                    route + ", learned, in place");
            }
          }
        }
      }
    }
  }
}

// The vector rows of every instruction set this processor has, against the plain rows with
// the bisection: each output mode, each weight source, rows of odd widths starting one float
// off the vectors' alignment, into another row and in place.
class VectorRows : public FastRows {};

// The vector rows take curves of ascending points only; the plan keeps the others on the plain
// rows.
std::vector<CurveSet> ascendingCurveSets() {
  std::vector<CurveSet> sets;
  for (const CurveSet &set : curveSets()) {
    bool ascending = true;
    for (const auto &curve : set.curves) {
      for (size_t i = 1; i < curve.size(); ++i)
        ascending = ascending && curve[i - 1].x <= curve[i].x;
    }
    if (ascending)
      sets.push_back(set);
  }
  return sets;
}

TEST_P(VectorRows, GiveThePlainBits) {
  const RowCorrection &plain = curves->correction;
  ASSERT_TRUE(allPointsAscend(plain));
  for (const PixelSet &set : pixelSets()) {
    const std::vector<float> weights = planeWeights(set.pixels.size() / 4);
    for (OutputMode mode : kModes) {
      for (WeightSource source :
           {WeightSource::Kernel, WeightSource::Plane, WeightSource::Constant}) {
        for (float constant : {0.5f, 0.001f, kNaN}) {
          if (source != WeightSource::Constant && constant != 0.5f)
            continue;
          RowCorrection c = plain;
          c.constantWeight = constant;
          const std::vector<float> expected =
              runRows(HXFilter::selectCorrectRow(mode, source, CurvePath::Evaluated), set.pixels,
                      weights, c, false, 0);
          for (simd::Set isa : simd::kVectorSets) {
            if (!simd::processorHas(isa))
              continue;
            for (bool inPlace : {false, true}) {
              const std::vector<float> actual =
                  runRows(HXFilter::vectorRowFor(isa, mode, source, CurvePath::EvaluatedAscending),
                          set.pixels, weights, c, inPlace, 1);
              EXPECT_TRUE(sameBits(expected, actual, set.pixels))
                  << set.name << ", " << modeName(mode) << ", weights " << static_cast<int>(source)
                  << " (" << constant << "), " << simd::nameOf(isa)
                  << (inPlace ? ", in place" : "");
            }
          }
        }
      }
    }
  }
}

// Memos learnt up front, by the learner of every instruction set this processor has, for
// curves of ascending points: every slot holds its code's value as the conversion gives it,
// with the plain lookup's result for that value, and the vector memo rows on those memos give
// the plain rows' bits on every code and on values that are no code. The codes are converted
// in chunks that leave a remainder, and learnt in vectors that leave one.
TEST_P(VectorRows, LearntMemosHoldThePlainResults) {
  const RowCorrection &plain = curves->correction;
  ASSERT_TRUE(allPointsAscend(plain)); // the learner's evaluation needs them
  const struct {
    CurvePath path;
    PixelFormatCode format;
    int32_t chunk;
  } memoFormats[] = {{CurvePath::Memo8, kPixelFormatBGRA_8, 37},
                     {CurvePath::Memo16, kPixelFormatBGRA_16, 1001}};
  for (const auto &f : memoFormats) {
    const int32_t codeMax = HXFilter::memoCodeMax(f.path);
    const int32_t number = BEToIRPixelFormat(SDKToBEPixelFormat(f.format));
    for (simd::Set isa : simd::kVectorSets) {
      if (!simd::processorHas(isa))
        continue;
      const std::string where = std::string(pathName(f.path)) + ", " + simd::nameOf(isa);
      CurveMemos memos;
      ASSERT_TRUE(memos.take(f.path, plain.red, plain.green, plain.blue));
      std::vector<float> workingRow(4 * static_cast<size_t>(f.chunk));
      memos.learnCodes(f.format, HXFilter::vectorMemoLearnerFor(isa), plain.master, plain.red,
                       plain.green, plain.blue, workingRow.data(), f.chunk);
      const HXFilter::CurveRef *channels[3] = {&plain.red, &plain.green, &plain.blue};
      for (int c = 0; c < 3; ++c) {
        CurveMemos fresh;
        ASSERT_TRUE(fresh.take(f.path, plain.red, plain.green, plain.blue));
        for (int32_t k = 0; k <= codeMax; ++k) {
          // Code k in every channel, as the frame's rows convert it.
          const uint16_t code16[4] = {static_cast<uint16_t>(k), static_cast<uint16_t>(k),
                                      static_cast<uint16_t>(k), static_cast<uint16_t>(k)};
          const uint8_t code8[4] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k),
                                    static_cast<uint8_t>(k), static_cast<uint8_t>(k)};
          float value[4];
          ASSERT_EQ(IR_Convert(codeMax == 255 ? static_cast<const void *>(code8) : code16, 0,
                               number, value, 0, kIRFormatBGRA_Float, 1, 1, 4),
                    0);
          const float *slot = memos.memo(c) + HXFilter::kCurveMemoSlotFloats * k;
          const float want = HXFilter::memoisedCurveValue(f.path, fresh.memo(c), *channels[c],
                                                          plain.master, value[2 - c]);
          ASSERT_EQ(std::bit_cast<uint32_t>(slot[0]), std::bit_cast<uint32_t>(value[2 - c]))
              << where << ", channel " << c << ", code " << k;
          ASSERT_EQ(std::bit_cast<uint32_t>(slot[1]), std::bit_cast<uint32_t>(want))
              << where << ", channel " << c << ", code " << k;
        }
      }
      RowCorrection fast = plain;
      for (int c = 0; c < 3; ++c)
        fast.memos[c] = memos.memo(c);
      for (const PixelSet &set : pixelSets()) {
        if (set.memo != CurvePath::Evaluated && set.memo != f.path)
          continue;
        const std::vector<float> weights = planeWeights(set.pixels.size() / 4);
        const std::vector<float> expected =
            runRows(HXFilter::selectCorrectRow(OutputMode::Composite, WeightSource::Kernel,
                                               CurvePath::Evaluated),
                    set.pixels, weights, plain, false);
        const std::vector<float> actual = runRows(
            HXFilter::vectorRowFor(isa, OutputMode::Composite, WeightSource::Kernel, f.path),
            set.pixels, weights, fast, false, 1);
        EXPECT_TRUE(sameBits(expected, actual, set.pixels)) << where << ", " << set.name;
      }
    }
  }
}

// The vector rows' own weights for every kernel, against the plain kernel called per pixel:
// every switch set (hue, luma and saturation tests, inverted limit, thinning, inverted mask),
// windows of several shapes (on the hue circle: wrapping past 0 and with softness wrapped
// onto it), in the mask view (the weights themselves) and the composite, under every
// instruction set this processor has.
TEST(VectorKernels, GiveThePlainKernelsBits) {
  struct Window {
    const char *name;
    float startSoftness, start, end, endSoftness;
  };
  const Window windows[] = {
      {"ramps", 0.1f, 0.3f, 0.7f, 0.15f},
      {"start above end", 0.05f, 0.8f, 0.2f, 0.05f},
      {"empty", 0.0f, 0.5f, 0.5f, 0.2f},
      {"reversed by a hair", 0.2f, 0.5f, 0.4999999f, 0.1f},
      {"ramp past the ends", 0.6f, 0.1f, 0.95f, 0.4f},
      // Rising from exactly 0: a grey's hue, −0, gives a rising ramp of −0 against a falling
      // one of +0, and the membership keeps the rising one's sign.
      {"ramp from zero", 0.25f, 0.25f, 0.5f, 0.25f},
      // Bounds above 1: a measure less one of them, wrapped once, may still be negative.
      {"above one", 0.1f, 1.3f, 1.6f, 0.2f},
  };
  const std::vector<float> &pixels = pixelSets()[2].pixels; // no codes: NaN, infinities...
  std::vector<float> colours = pixelSets()[0].pixels;       // every 8-bit code
  colours.insert(colours.end(), pixels.begin(), pixels.end());
  // Greys, whose Cb and Cr are zeros: their hue is the arc tangent's zero case.
  for (int32_t k = 0; k <= 255; ++k)
    colours.insert(colours.end(), 3, codeValue(k, 255)), colours.push_back(1.0f);
  colours.insert(colours.end(), {-0.0f, -0.0f, -0.0f, 1.0f});
  const std::vector<float> weights(colours.size() / 4, 0.0f);
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  const rendertest::PreparedCurves curves(settings.record);
  constexpr uint32_t kNoTest = HXFilter::SkipHue | HXFilter::SkipLuma | HXFilter::SkipSaturation;
  for (uint32_t switches = 0; switches < 64; ++switches) {
    if ((switches & kNoTest) == kNoTest)
      continue; // no test at all: the constant weight
    for (const Window &luma : windows) {
      const Window &saturation = windows[(&luma - windows + switches) % std::size(windows)];
      const Window &hue = windows[(&luma - windows + 2 * switches + 1) % std::size(windows)];
      for (float thinning : {35.0f, -80.0f, 1e-4f}) {
        HXFilter::QualifierSettings q = settings.record.qualifier;
        q.hueWholeCircle = (switches & HXFilter::SkipHue) ? 1 : 0;
        q.hueStartSoftness = hue.startSoftness, q.hueStart = hue.start;
        q.hueEnd = hue.end, q.hueEndSoftness = hue.endSoftness;
        q.invertMode = (switches & HXFilter::InvertMask)         ? 3
                       : (switches & HXFilter::InvertLimitColor) ? 2
                                                                 : 1;
        if ((switches & HXFilter::InvertMask) && (switches & HXFilter::InvertLimitColor))
          continue; // one popup: the two inversions never come together
        q.edgeThinning = (switches & HXFilter::ThinEdges) ? thinning : 0.0f;
        if ((switches & HXFilter::ThinEdges) == 0 && thinning != 35.0f)
          continue;
        if ((switches & HXFilter::SkipLuma) == 0) {
          q.lumaStartSoftness = luma.startSoftness, q.lumaStart = luma.start;
          q.lumaEnd = luma.end, q.lumaEndSoftness = luma.endSoftness;
        } else {
          q.lumaStartSoftness = 0, q.lumaStart = 0, q.lumaEnd = 1, q.lumaEndSoftness = 0;
        }
        if ((switches & HXFilter::SkipSaturation) == 0) {
          q.saturationStartSoftness = saturation.startSoftness;
          q.saturationStart = saturation.start, q.saturationEnd = saturation.end;
          q.saturationEndSoftness = saturation.endSoftness;
        } else {
          q.saturationStartSoftness = 0, q.saturationStart = 0, q.saturationEnd = 1;
          q.saturationEndSoftness = 0;
        }
        ASSERT_EQ(q.kernelIndex(), switches) << luma.name;
        HXFilter::VectorKernelSettings vector{};
        ASSERT_TRUE(HXFilter::vectorKernelSettings(q, &vector));
        RowCorrection plain = curves.correction;
        plain.kernel = q.selectKernel();
        plain.qualifier = &q;
        RowCorrection fast = plain;
        fast.vectorKernel = &vector;
        for (OutputMode mode : {OutputMode::Mask, OutputMode::Composite}) {
          const std::vector<float> expected =
              runRows(HXFilter::selectCorrectRow(mode, WeightSource::Kernel, CurvePath::Evaluated),
                      colours, weights, plain, false, 0);
          for (simd::Set isa : simd::kVectorSets) {
            if (!simd::processorHas(isa))
              continue;
            const std::vector<float> actual =
                runRows(HXFilter::vectorRowFor(isa, mode, WeightSource::Kernel,
                                               CurvePath::EvaluatedAscending),
                        colours, weights, fast, false, 1);
            ASSERT_TRUE(sameBits(expected, actual, colours))
                << "kernel " << switches << ", luma window " << luma.name << ", saturation window "
                << saturation.name << ", hue window " << hue.name << ", thinning " << q.edgeThinning
                << ", " << modeName(mode) << ", " << simd::nameOf(isa);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, FastRows, ::testing::ValuesIn(curveSets()), [](const auto &info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

INSTANTIATE_TEST_SUITE_P(Curves, VectorRows, ::testing::ValuesIn(ascendingCurveSets()),
                         [](const auto &info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Channels with the same curve share a memo; a curve that differs in one point gets its own.
TEST(CurveMemos, SameCurvesShareAMemoAndNoneIsHadWithoutRoom) {
  const std::vector<CurvePoint> a = {{0, 0}, {100, 140}, {255, 255}};
  std::vector<CurvePoint> b = a;
  b[1].y = 141.0f;
  rendertest::TestSettings settings;
  settings.setCurve(1, a);
  settings.setCurve(2, b);
  settings.setCurve(3, a);
  rendertest::PreparedCurves curves(settings.record);
  const RowCorrection &c = curves.correction;
  CurveMemos memos;
  ASSERT_TRUE(memos.take(CurvePath::Memo8, c.red, c.green, c.blue));
  EXPECT_EQ(memos.memo(0), memos.memo(2));
  EXPECT_NE(memos.memo(0), memos.memo(1));
  EXPECT_FALSE(memos.take(CurvePath::Evaluated, c.red, c.green, c.blue));
  EXPECT_EQ(memos.memo(0), nullptr);

  HXFilter::RenderTestFailFloatBlock(1);
  EXPECT_FALSE(memos.take(CurvePath::Memo16, c.red, c.green, c.blue));
  HXFilter::RenderTestFailFloatBlock(0);
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_EQ(memos.memo(channel), nullptr);
}

struct ChoiceCase {
  PixelFormatCode format;
  int64_t pixels;
  CurvePath expected;
};

// Memos only for the integer BGRA sources, and for frames with at least a pixel per slot.
TEST(MemoPath, WhereCodesRepeat) {
  const ChoiceCase cases[] = {
      {kPixelFormatBGRA_8, 256, CurvePath::Memo8},
      {kPixelFormatBGRA_8, 255, CurvePath::Evaluated},
      {kPixelFormatBGRA_16, 65536, CurvePath::Memo16},
      {kPixelFormatBGRA_16, 65535, CurvePath::Evaluated},
      {kPixelFormatBGRA_Float, 1920 * 1080, CurvePath::Evaluated},
      {kPixelFormatVUYA601_8, 1920 * 1080, CurvePath::Evaluated},
      {kPixelFormatVUYA709_8, 1920 * 1080, CurvePath::Evaluated},
      {kPixelFormatVUYA601_16, 1920 * 1080, CurvePath::Evaluated},
      {kPixelFormatVUYA601_Float, 1920 * 1080, CurvePath::Evaluated},
  };
  for (const ChoiceCase &c : cases)
    EXPECT_EQ(HXFilter::memoPathFor(c.format, c.pixels), c.expected)
        << std::hex << c.format << std::dec << " with " << c.pixels << " pixels";
}

// A kernel that tests none of hue, saturation and luma gives one weight whatever the colour:
// the rows that take it once per frame give the bits of the rows that call the kernel, with
// the curves evaluated or memoised. Edge thinning and both inversions are in play, so the
// constant is not always 1.
TEST(ConstantWeightRows, GiveTheKernelsBits) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  settings.setCurve(1, {{0, 255}, {255, 0}});
  settings.record.qualifier.edgeThinning = 40.0f;
  rendertest::PreparedCurves curves(settings.record);
  std::vector<float> pixels = everyCode(255, 2, 6);
  const std::vector<float> odd = notCodes(5);
  pixels.insert(pixels.end(), odd.begin(), odd.end());
  const std::vector<float> weights(pixels.size() / 4, 0.0f);
  for (uint32_t index = 0; index < HXFilter::kQualifierKernelCount; ++index) {
    if (!HXFilter::kernelIgnoresColour(index))
      continue;
    RowCorrection kernel = curves.correction;
    kernel.kernel = HXFilter::kQualifierKernels[index];
    for (OutputMode mode : kModes) {
      const std::vector<float> expected =
          runRows(HXFilter::selectCorrectRow(mode, WeightSource::Kernel, CurvePath::Evaluated),
                  pixels, weights, kernel, false);
      for (CurvePath path : {CurvePath::Evaluated, CurvePath::EvaluatedAscending, CurvePath::Memo8,
                             CurvePath::Memo16}) {
        RowCorrection constant = kernel;
        constant.constantWeight = HXFilter::colourFreeWeight(kernel);
        CurveMemos memos;
        if (memos.take(path, kernel.red, kernel.green, kernel.blue)) {
          for (int c = 0; c < 3; ++c)
            constant.memos[c] = memos.memo(c);
        }
        const std::vector<float> actual =
            runRows(HXFilter::selectCorrectRow(mode, WeightSource::Constant, path), pixels, weights,
                    constant, false);
        EXPECT_TRUE(sameBits(expected, actual, pixels))
            << "kernel " << index << ", " << modeName(mode) << ", weight "
            << constant.constantWeight << ", " << pathName(path);
      }
    }
  }
}

// Pixels for the kernel cache: a few hundred colours drawn again and again (8-bit levels, as a
// natural picture holds), colours that never repeat, and values the cache must not confuse:
// NaNs with payloads, infinities, signed zeros, subnormals and the empty entries' own pattern,
// alone in one channel and in all three; and pairs of pixels that contend for one entry.
std::vector<float> cachePixels(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-0.05f, 1.05f);
  const float empty = std::bit_cast<float>(HXFilter::kKernelCacheEmptyKey);
  const float specials[] = {kNaN,
                            -kNaN,
                            std::bit_cast<float>(0x7FC01234u),
                            std::bit_cast<float>(0xFFBFFFFFu),
                            kInf,
                            -kInf,
                            0.0f,
                            -0.0f,
                            1e-40f,
                            -1e-40f,
                            empty,
                            std::bit_cast<float>(HXFilter::kKernelCacheEmptyKey - 1),
                            0.5f,
                            1.0f};
  std::vector<float> pool;
  for (int i = 0; i < 300 * 3; ++i)
    pool.push_back(static_cast<float>(random() % 256) / 255.0f);
  std::vector<float> pixels;
  for (int i = 0; i < 30000; ++i) {
    const uint32_t kind = random() % 16;
    // Mostly one of 40 colours, now and then one of 300.
    const uint32_t colour = i % 7 == 0 ? random() % 300 : random() % 40;
    for (int c = 0; c < 3; ++c) {
      float v = pool[3 * colour + c];
      if (kind == 0)
        v = unit(random);
      else if (kind == 1 && random() % 3 == 0)
        v = specials[random() % std::size(specials)];
      pixels.push_back(v);
    }
    pixels.push_back(unit(random));
  }
  // Pairs that share an entry and differ in one value only, each key in turn, one after the
  // other and back: a, b, a, b.
  std::uniform_real_distribution<float> chroma(-0.5f, 1.0f);
  for (int key = 0; key < 3; ++key) {
    for (int pair = 0; pair < 20; ++pair) {
      float a[3] = {chroma(random), chroma(random), chroma(random)};
      float b[3] = {a[0], a[1], a[2]};
      const auto slot = [](const float *v) {
        return HXFilter::kernelCacheSlot(std::bit_cast<uint32_t>(v[0]),
                                         std::bit_cast<uint32_t>(v[1]),
                                         std::bit_cast<uint32_t>(v[2]));
      };
      do {
        b[key] = chroma(random);
      } while (b[key] == a[key] || slot(b) != slot(a));
      for (int twice = 0; twice < 2; ++twice) {
        pixels.insert(pixels.end(), {a[0], a[1], a[2], 1.0f});
        pixels.insert(pixels.end(), {b[0], b[1], b[2], 1.0f});
      }
    }
  }
  for (float v : specials) // each special in all three channels at once, twice
    for (int twice = 0; twice < 2; ++twice)
      pixels.insert(pixels.end(), {v, v, v, 1.0f});
  return pixels;
}

// A qualifier whose every test has ramps, so that kernels give fractions as well as 0 and 1.
void rampedQualifier(HXFilter::QualifierSettings &q) {
  q.hueStartSoftness = 0.05f;
  q.hueStart = 0.9f;
  q.hueEnd = 0.2f;
  q.hueEndSoftness = 0.1f;
  q.hueWholeCircle = 0;
  q.saturationStartSoftness = 0.05f;
  q.saturationStart = 0.1f;
  q.saturationEnd = 0.8f;
  q.saturationEndSoftness = 0.1f;
  q.lumaStartSoftness = 0.1f;
  q.lumaStart = 0.2f;
  q.lumaEnd = 0.8f;
  q.lumaEndSoftness = 0.1f;
  q.edgeThinning = -30.0f;
}

// Two curves and the qualifier above, for the cache's rows.
void setUpCacheSettings(rendertest::TestSettings &settings) {
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  settings.setCurve(1, {{0, 255}, {255, 0}});
  rampedQualifier(settings.record.qualifier);
}

// The mask weights of the "VUya" pixels through a mask row function, row by row in the widths
// above.
std::vector<float> runMaskRows(HXFilter::MaskRowFunction f, const std::vector<float> &pixels,
                               const RowCorrection &c) {
  const size_t count = pixels.size() / 4;
  std::vector<float> weights(count, -7.0f);
  for (size_t x = 0, row = 0; x < count; ++row) {
    const size_t width =
        std::min(static_cast<size_t>(kRowWidths[row % std::size(kRowWidths)]), count - x);
    f(&pixels[4 * x], &weights[x], static_cast<int32_t>(width), c);
    x += width;
  }
  return weights;
}

// Standing in for the kernel, the cache gives the kernel's bits: in rows (the weight itself in
// mask mode, and what follows from it in the others) and in mask rows, whose keys are the
// "VUya" pixels' own V, U and Y. Every kernel (those with the hue test, which the pipeline
// caches, and the rest as well), with the curves evaluated and memoised; one cache lives
// across all rows, of odd widths, as through a frame.
TEST(KernelCacheRows, GiveTheKernelsBits) {
  rendertest::TestSettings settings;
  setUpCacheSettings(settings);
  rendertest::PreparedCurves curves(settings.record);
  const std::vector<float> pixels = cachePixels(11);
  const std::vector<float> unusedWeights(pixels.size() / 4, 0.0f);
  for (uint32_t index = 0; index < HXFilter::kQualifierKernelCount; ++index) {
    RowCorrection plain = curves.correction;
    plain.kernel = HXFilter::kQualifierKernels[index];
    for (OutputMode mode : kModes) {
      for (CurvePath path : {CurvePath::Evaluated, CurvePath::Memo8}) {
        const CorrectRowFunction row = HXFilter::selectCorrectRow(mode, WeightSource::Kernel, path);
        CurveMemos plainMemos, cachedMemos;
        RowCorrection withMemos = plain;
        if (plainMemos.take(path, plain.red, plain.green, plain.blue)) {
          for (int c = 0; c < 3; ++c)
            withMemos.memos[c] = plainMemos.memo(c);
        }
        const std::vector<float> expected = runRows(row, pixels, unusedWeights, withMemos, false);
        for (bool inPlace : {false, true}) {
          HXFilter::KernelCache cache;
          ASSERT_TRUE(cache.take(plain.kernel, *plain.qualifier));
          RowCorrection cached = plain;
          cached.kernel = cache.kernel();
          cached.qualifier = cache.settings();
          if (cachedMemos.take(path, plain.red, plain.green, plain.blue)) {
            for (int c = 0; c < 3; ++c)
              cached.memos[c] = cachedMemos.memo(c);
          }
          const std::vector<float> actual = runRows(row, pixels, unusedWeights, cached, inPlace);
          EXPECT_TRUE(sameBits(expected, actual, pixels))
              << "kernel " << index << ", " << modeName(mode) << ", " << pathName(path)
              << (inPlace ? ", in place" : "");
        }
      }
    }

    HXFilter::KernelCache cache;
    ASSERT_TRUE(cache.take(plain.kernel, *plain.qualifier));
    RowCorrection cached = plain;
    cached.kernel = cache.kernel();
    cached.qualifier = cache.settings();
    const size_t count = pixels.size() / 4;
    const std::vector<float> expected = runMaskRows(&HXFilter::MaskRowFromVUYA, pixels, plain);
    const std::vector<float> actual = runMaskRows(&HXFilter::MaskRowFromVUYA, pixels, cached);
    EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), count * sizeof(float)))
        << "mask rows, kernel " << index;

    // The raw weights, NaNs and all (the mask rows store those as 0): each pixel's values
    // twice through the cache, the second time from its entry when the first kept it.
    for (size_t i = 0; i < count; ++i) {
      const float *p = &pixels[4 * i];
      const float want = plain.kernel(&p[0], &p[1], &p[2], plain.qualifier);
      for (int twice = 0; twice < 2; ++twice) {
        const float got = cached.kernel(&p[0], &p[1], &p[2], cached.qualifier);
        ASSERT_EQ(std::bit_cast<uint32_t>(want), std::bit_cast<uint32_t>(got))
            << "kernel " << index << ", pixel " << i << " (" << p[0] << ", " << p[1] << ", " << p[2]
            << ")";
      }
    }
  }
}

// The qualifier above with the switches of one kernel; false for the two inversions together,
// which no settings give.
bool settingsOfKernel(uint32_t index, HXFilter::QualifierSettings &q) {
  if ((index & HXFilter::InvertMask) && (index & HXFilter::InvertLimitColor))
    return false;
  q.invertMode = (index & HXFilter::InvertMask) ? 3 : (index & HXFilter::InvertLimitColor) ? 2 : 1;
  q.edgeThinning = (index & HXFilter::ThinEdges) ? -30.0f : 0.0f;
  q.hueWholeCircle = (index & HXFilter::SkipHue) ? 1 : 0;
  if (index & HXFilter::SkipSaturation) {
    q.saturationStartSoftness = 0, q.saturationStart = 0, q.saturationEnd = 1;
    q.saturationEndSoftness = 0;
  }
  if (index & HXFilter::SkipLuma)
    q.lumaStartSoftness = 0, q.lumaStart = 0, q.lumaEnd = 1, q.lumaEndSoftness = 0;
  return q.kernelIndex() == index;
}

// The vector rows and mask rows look the cache up lane by lane and fill it from the weights
// they compute: the plain kernel's bits, for every kernel that reads colour and that settings
// can choose, under every instruction set, with one cache living across all rows as through a
// frame.
TEST(KernelCacheRows, LaneByLaneGiveTheKernelsBits) {
  rendertest::TestSettings settings;
  setUpCacheSettings(settings);
  rendertest::PreparedCurves curves(settings.record);
  // Every NaN as one payload: where two NaNs of different payloads meet in a product or sum,
  // the result's payload follows the operand order that each build of it picks.
  std::vector<float> pixels = cachePixels(12);
  for (float &v : pixels)
    v = std::isnan(v) ? kNaN : v;
  const std::vector<float> unusedWeights(pixels.size() / 4, 0.0f);
  const size_t count = pixels.size() / 4;
  for (uint32_t index = 0; index < HXFilter::kQualifierKernelCount; ++index) {
    HXFilter::QualifierSettings q = settings.record.qualifier;
    if (!settingsOfKernel(index, q) || HXFilter::kernelIgnoresColour(index))
      continue; // no settings choose it, or frames give it a constant weight
    HXFilter::VectorKernelSettings vector{};
    ASSERT_TRUE(HXFilter::vectorKernelSettings(q, &vector));
    RowCorrection plain = curves.correction;
    plain.kernel = q.selectKernel();
    plain.qualifier = &q;
    const std::vector<float> expectedMask = runMaskRows(&HXFilter::MaskRowFromVUYA, pixels, plain);
    for (simd::Set isa : simd::kVectorSets) {
      if (!simd::processorHas(isa))
        continue;
      const std::string where = "kernel " + std::to_string(index) + ", " + simd::nameOf(isa);
      for (OutputMode mode : kModes) {
        const std::vector<float> expected =
            runRows(HXFilter::selectCorrectRow(mode, WeightSource::Kernel, CurvePath::Evaluated),
                    pixels, unusedWeights, plain, false);
        HXFilter::KernelCache cache;
        ASSERT_TRUE(cache.take(plain.kernel, q));
        RowCorrection cached = plain;
        cached.kernel = cache.kernel();
        cached.qualifier = cache.settings();
        cached.vectorKernel = &vector;
        HXFilter::LaneKernelCache lanes{cache.entries()};
        cached.kernelCache = &lanes;
        for (bool inPlace : {false, true}) { // the second pass finds the first one's entries
          const std::vector<float> actual =
              runRows(HXFilter::vectorRowFor(isa, mode, WeightSource::Kernel,
                                             CurvePath::EvaluatedAscending),
                      pixels, unusedWeights, cached, inPlace, 1);
          EXPECT_TRUE(sameBits(expected, actual, pixels))
              << where << ", " << modeName(mode) << (inPlace ? ", in place" : "");
        }
      }
      for (bool withCache : {false, true}) {
        HXFilter::KernelCache cache;
        ASSERT_TRUE(cache.take(plain.kernel, q));
        RowCorrection lanes = plain;
        lanes.vectorKernel = &vector;
        HXFilter::LaneKernelCache laneCache{cache.entries()};
        lanes.kernelCache = withCache ? &laneCache : nullptr;
        const std::vector<float> actual =
            runMaskRows(HXFilter::vectorMaskRowFor(isa), pixels, lanes);
        EXPECT_EQ(0, std::memcmp(expectedMask.data(), actual.data(), count * sizeof(float)))
            << "mask rows, " << where << (withCache ? ", cached" : "");
      }
    }
  }
}

struct CacheChoiceCase {
  uint32_t kernelIndex;
  int64_t pixels;
  bool expected;
};

// Only kernels that make the hue test, and only frames with more than two pixels per entry.
TEST(KernelCache, PaysForHueKernelsOnBigFrames) {
  constexpr int64_t entries = static_cast<int64_t>(HXFilter::kKernelCacheEntries);
  const CacheChoiceCase cases[] = {
      {0, 1920 * 1080, true},
      {0, 2 * entries + 1, true},
      {0, 2 * entries, false},
      {2, 1920 * 1080, true},
      {4, 1920 * 1080, true},
      {16, 1920 * 1080, true},
      {32, 1920 * 1080, true},
      {49, 1920 * 1080, true},
      {HXFilter::SkipHue, 1920 * 1080, false},
      {8 + 16 + 32, 1920 * 1080, false},
      {40, 1920 * 1080, false},
      {49, 100, false},
  };
  for (const CacheChoiceCase &c : cases)
    EXPECT_EQ(HXFilter::kernelCachePays(c.kernelIndex, c.pixels), c.expected)
        << "kernel " << c.kernelIndex << " with " << c.pixels << " pixels";
}

} // namespace
