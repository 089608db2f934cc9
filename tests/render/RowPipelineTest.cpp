// The row pipeline on float frames, called directly: what it leaves alone, how it survives
// resources it cannot have, the mask pre-pass and row order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ImageConversion.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/FloatBlock.h"
#include "render/FramePlan.h"
#include "render/MaskPlane.h"
#include "render/VectorRowSelection.h"
#include "simd/InstructionSet.h"
#include "tests/render/RenderFixtures.h"
#include "tests/support/SimdSwitch.h"

namespace {

using HXFilter::CurveCorrectorFilterRenderer;
using HXFilter::FrameView;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSentinel = -7.0f;

// A float frame in "BGra" or "VUya" layout, rows packed.
struct FloatFrame {
  FloatFrame(int32_t w, int32_t h, float fill = kSentinel)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, fill) {}
  float *at(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const float *at(int32_t x, int32_t y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
  int32_t rowBytes() const { return width * 16; }
  void fill(float b, float g, float r, float a) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        float *p = at(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
      }
  }
  int32_t width, height;
  std::vector<float> pixels;
};

void correct(const FloatFrame &source, FloatFrame &destination,
             const HXFilter::CurveCorrectorSettings *settings,
             PixelFormatCode format = kPixelFormatBGRA_Float) {
  CurveCorrectorFilterRenderer renderer;
  renderer.CorrectFrame(source.pixels.data(), source.rowBytes(), format, destination.pixels.data(),
                        destination.rowBytes(), format, source.width, source.height, settings);
}

// Red through a flat curve at 128: a corrected pixel's red is 128/255 blended by its weight.
void flattenRed(rendertest::TestSettings &s) {
  s.setCurve(1, {{0, 128}, {255, 128}});
}

// A frame whose left half has luma 0.25 and right half 0.75 (greys, alpha 1).
FloatFrame halves(int32_t w, int32_t h) {
  FloatFrame f(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float v = x < w / 2 ? 0.25f : 0.75f;
      float *p = f.at(x, y);
      p[0] = v, p[1] = v, p[2] = v, p[3] = 1.0f;
    }
  return f;
}

struct NothingToDoCase {
  const char *name;
  bool nullSource, zeroSourceRowBytes, nullDestination, zeroDestinationRowBytes;
  int32_t width, height;
  bool nullSettings;
};

TEST(CorrectFrame, MissingZeroOrNegativeArgumentsWriteNothing) {
  const NothingToDoCase cases[] = {
      {"null source", true, false, false, false, 4, 4, false},
      {"zero source row distance", false, true, false, false, 4, 4, false},
      {"null destination", false, false, true, false, 4, 4, false},
      {"zero destination row distance", false, false, false, true, 4, 4, false},
      {"zero width", false, false, false, false, 0, 4, false},
      {"negative width", false, false, false, false, -4, 4, false},
      {"zero height", false, false, false, false, 4, 0, false},
      {"negative height", false, false, false, false, 4, -1, false},
      {"null settings", false, false, false, false, 4, 4, true},
  };
  rendertest::TestSettings settings;
  for (const NothingToDoCase &c : cases) {
    FloatFrame source(4, 4, 0.5f), destination(4, 4);
    CurveCorrectorFilterRenderer renderer;
    renderer.CorrectFrame(
        c.nullSource ? nullptr : source.pixels.data(), c.zeroSourceRowBytes ? 0 : source.rowBytes(),
        kPixelFormatBGRA_Float, c.nullDestination ? nullptr : destination.pixels.data(),
        c.zeroDestinationRowBytes ? 0 : destination.rowBytes(), kPixelFormatBGRA_Float, c.width,
        c.height, c.nullSettings ? nullptr : &settings.record);
    for (float v : destination.pixels)
      ASSERT_EQ(v, kSentinel) << c.name;
  }
}

TEST(Render, NullSettingsLeaveTheDestinationAndLargerViewsGetTheSourceSize) {
  FloatFrame source(3, 2, 0.5f), destination(5, 4);
  const FrameView sourceView{source.rowBytes(), 3, 2, source.pixels.data(), kPixelFormatBGRA_Float};
  const FrameView destinationView{destination.rowBytes(), 5, 4, destination.pixels.data(),
                                  kPixelFormatBGRA_Float};
  CurveCorrectorFilterRenderer renderer;
  renderer.Render(sourceView, destinationView, nullptr);
  for (float v : destination.pixels)
    ASSERT_EQ(v, kSentinel);

  rendertest::TestSettings settings;
  renderer.Render(sourceView, destinationView, &settings.record);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool inside = x < 3 && y < 2;
      EXPECT_EQ(destination.at(x, y)[3], inside ? 0.5f : kSentinel) << x << "," << y;
      if (inside) {
        EXPECT_NEAR(destination.at(x, y)[2], 0.5f, 1e-6f);
      }
    }
}

TEST(Renderer, FormatsAndCapability) {
  HXFilter::FilterRenderer base;
  const PixelFormatCode *formats = nullptr;
  EXPECT_EQ(base.SupportedPixelFormats(&formats), 1);
  EXPECT_EQ(formats[0], kPixelFormatBGRA_8);
  EXPECT_FALSE(base.CapabilityFlag());
  CurveCorrectorFilterRenderer renderer;
  HXFilter::FilterRenderer &asBase = renderer;
  ASSERT_EQ(asBase.SupportedPixelFormats(&formats), 6);
  const PixelFormatCode expected[] = {kPixelFormatBGRA_Float, kPixelFormatBGRA_16,
                                      kPixelFormatBGRA_8,     kPixelFormatVUYA601_Float,
                                      kPixelFormatVUYA709_8,  kPixelFormatVUYA601_16};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(formats[i], expected[i]) << i;
  EXPECT_TRUE(asBase.CapabilityFlag());
}

// The k-th heap block of a frame cannot be had: without a curve table (blocks 1 to 4) the
// frame is left as it is; without a mask plane (5 and 6) it renders as without softening.
TEST(CorrectFrame, HeapBlocksThatCannotBeHad) {
  rendertest::TestSettings settings;
  flattenRed(settings);
  settings.record.qualifier.soften = 4;
  settings.record.qualifier.softenRadiusX = 2;
  settings.record.qualifier.softenRadiusY = 2;
  FloatFrame source = halves(16, 8);

  FloatFrame softened(16, 8), unsoftened(16, 8);
  correct(source, softened, &settings.record);
  settings.record.qualifier.soften = 0;
  correct(source, unsoftened, &settings.record);
  settings.record.qualifier.soften = 4;
  ASSERT_NE(softened.pixels, unsoftened.pixels) << "the blur changes the weights at the edges";

  for (int32_t k = 1; k <= 6; ++k) {
    FloatFrame destination(16, 8);
    HXFilter::RenderTestFailFloatBlock(k);
    correct(source, destination, &settings.record);
    HXFilter::RenderTestFailFloatBlock(0);
    if (k <= 4) {
      for (float v : destination.pixels)
        ASSERT_EQ(v, kSentinel) << "curve table " << k;
    } else {
      EXPECT_EQ(destination.pixels, unsoftened.pixels) << "mask plane " << k - 4;
    }
  }
}

// An 8-bit frame whose weights vary takes its curve memos from the heap after the curve tables
// and mask planes; without them its curves are evaluated pixel by pixel, to the same bytes.
TEST(CorrectFrame, CurveMemosThatCannotBeHad) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  settings.setCurve(2, {{0, 255}, {255, 0}});
  settings.record.qualifier.lumaStartSoftness = 0.1f; // a weight per pixel, not one for all
  const int32_t width = 37, height = 11;              // more pixels than an 8-bit memo has slots
  std::vector<uint8_t> source(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<uint8_t>(i * 7 % 256);
  for (float soften : {0.0f, 2.0f}) {
    settings.record.qualifier.soften = soften;
    settings.record.qualifier.softenRadiusX = soften;
    settings.record.qualifier.softenRadiusY = soften;
    std::vector<uint8_t> memoised(source.size()), evaluated(source.size());
    CurveCorrectorFilterRenderer renderer;
    renderer.CorrectFrame(source.data(), width * 4, kPixelFormatBGRA_8, memoised.data(), width * 4,
                          kPixelFormatBGRA_8, width, height, &settings.record);
    HXFilter::RenderTestFailFloatBlock(soften > 0.0f ? 7 : 5);
    renderer.CorrectFrame(source.data(), width * 4, kPixelFormatBGRA_8, evaluated.data(), width * 4,
                          kPixelFormatBGRA_8, width, height, &settings.record);
    HXFilter::RenderTestFailFloatBlock(0);
    EXPECT_EQ(memoised, evaluated) << "soften " << soften;
    EXPECT_NE(memoised, source);
  }
}

struct PlaneCase {
  int32_t width, height;
  bool fits;
};

TEST(MaskPlane, SizesBeyondMemoryOrTheBlursRowDistanceHaveNoPlane) {
  const PlaneCase cases[] = {
      {1920, 1080, true},
      {1, 1, true},
      {0, 10, false},
      {10, -1, false},
      {536870911, 1, true},  // width * 4 is the largest row distance
      {536870912, 1, false}, // width * 4 overflows 32 bits
      {536870911, 2147483647, sizeof(size_t) > 4},
  };
  for (const PlaneCase &c : cases) {
    size_t elements = 0;
    EXPECT_EQ(HXFilter::maskPlaneElements(c.width, c.height, &elements), c.fits)
        << c.width << " x " << c.height;
    if (c.fits) {
      EXPECT_EQ(elements, static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    }
  }
}

// The working row of 16,384 pixels lives on the stack; one more pixel needs a transient
// block, which is released afterwards, and without which the frame is left untouched.
TEST(CorrectFrame, WorkingRowBeyondTheStackComesFromTransientMemory) {
  rendertest::TestSettings settings;
  for (int32_t width : {16384, 16385}) {
    FloatFrame source(width, 2, 0.5f);
    FloatFrame destination(width, 2);
    IR_TestFailTransientAllocation(1);
    correct(source, destination, &settings.record);
    IR_TestFailTransientAllocation(0);
    const bool needsBlock = width > 16384;
    EXPECT_EQ(destination.pixels[3], needsBlock ? kSentinel : 0.5f) << width;
    EXPECT_EQ(IR_TestTransientBlocksHeld(), 0);

    correct(source, destination, &settings.record);
    EXPECT_EQ(destination.pixels.back(), 0.5f) << width;
    EXPECT_EQ(IR_TestTransientBlocksHeld(), 0) << "the block is released";
  }
}

// A NaN pixel gives a NaN weight; in the mask plane it counts as 0, so the blur only dims the
// correction near it instead of cancelling it over the frame.
TEST(CorrectFrame, NonFiniteWeightDoesNotSpreadThroughTheBlur) {
  rendertest::TestSettings settings;
  flattenRed(settings);
  settings.selectLuma(0.0f, 0.5f);
  settings.record.qualifier.soften = 5;
  settings.record.qualifier.softenRadiusX = 3;
  settings.record.qualifier.softenRadiusY = 3;
  FloatFrame source(64, 64);
  source.fill(0.25f, 0.25f, 0.25f, 1.0f);
  source.at(32, 32)[1] = kNaN;
  FloatFrame destination(64, 64);
  correct(source, destination, &settings.record);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      if (x == 32 && y == 32)
        continue;
      for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(std::isnan(destination.at(x, y)[i])) << x << "," << y;
    }
  EXPECT_NEAR(destination.at(16, 16)[2], 128.0f / 255.0f, 1e-3f) << "about fully corrected";
  EXPECT_EQ(destination.at(16, 16)[1], 0.25f) << "green keeps its identity curve";
}

// Away from the mask's edges the softened weights are flat, and the pre-pass and the
// per-pixel kernel agree; a "VUya" source feeds the pre-pass its own values in place.
TEST(CorrectFrame, PrePassAndPerPixelAgreeWhereTheMaskIsFlat) {
  for (PixelFormatCode format : {kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float}) {
    rendertest::TestSettings settings;
    flattenRed(settings);
    settings.selectLuma(0.0f, 0.5f);
    FloatFrame source = halves(64, 32);
    if (format == kPixelFormatVUYA601_Float) {
      // The same greys as V, U, Y, alpha.
      for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          float *p = source.at(x, y);
          p[2] = p[0], p[0] = 0.0f, p[1] = 0.0f;
        }
    }
    FloatFrame perPixel(64, 32), prePass(64, 32);
    correct(source, perPixel, &settings.record, format);
    settings.record.qualifier.soften = 1;
    settings.record.qualifier.softenRadiusX = 1;
    settings.record.qualifier.softenRadiusY = 1;
    correct(source, prePass, &settings.record, format);
    for (int32_t y = 10; y < 22; ++y)
      for (int32_t x : {2 + 8, 20, 44, 54}) {
        for (int i = 0; i < 4; ++i)
          EXPECT_NEAR(prePass.at(x, y)[i], perPixel.at(x, y)[i], 1e-5f)
              << format << " at " << x << "," << y << " channel " << i;
      }
    // The selection itself: the left half is corrected, the right half is not.
    const int channel = 2; // red, or Y
    EXPECT_NE(perPixel.at(10, 16)[channel], source.at(10, 16)[channel]) << format;
    EXPECT_EQ(perPixel.at(54, 16)[channel], source.at(54, 16)[channel]) << format;
    EXPECT_NE(prePass.at(31, 16)[channel], perPixel.at(31, 16)[channel])
        << "at the edge the blur makes a difference";
  }
}

// Rows stored bottom-up (negative row distance), and source and destination the same frame.
TEST(CorrectFrame, BottomUpRowsAndInPlace) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  FloatFrame topDown(7, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      float *p = topDown.at(x, y);
      p[0] = 0.1f * x, p[1] = 0.2f * y, p[2] = 0.05f * (x + y), p[3] = 1.0f;
    }
  FloatFrame expected(7, 5);
  correct(topDown, expected, &settings.record);

  // The same picture with its rows in reverse order in memory.
  FloatFrame bottomUp(7, 5), bottomUpOut(7, 5);
  for (int32_t y = 0; y < 5; ++y)
    std::memcpy(bottomUp.at(0, 4 - y), topDown.at(0, y), 7 * 16);
  CurveCorrectorFilterRenderer renderer;
  renderer.CorrectFrame(bottomUp.at(0, 4), -bottomUp.rowBytes(), kPixelFormatBGRA_Float,
                        bottomUpOut.at(0, 4), -bottomUpOut.rowBytes(), kPixelFormatBGRA_Float, 7, 5,
                        &settings.record);
  for (int32_t y = 0; y < 5; ++y)
    EXPECT_EQ(0, std::memcmp(bottomUpOut.at(0, 4 - y), expected.at(0, y), 7 * 16)) << y;

  FloatFrame inPlace = topDown;
  correct(inPlace, inPlace, &settings.record);
  EXPECT_EQ(inPlace.pixels, expected.pixels);
}

// A picture whose colours repeat as in real footage: blocks of 16 by 16 pixels, each one flat
// 8-bit colour or a gentle gradient of 8-bit levels, as float "BGra".
FloatFrame repeatedColours(int32_t w, int32_t h) {
  FloatFrame f(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t block = static_cast<uint32_t>((y / 16) * 131 + x / 16) * 2654435761u;
      const int32_t ramp = (block >> 4 & 3) == 0 ? (x % 16 + y % 16) : 0;
      const auto level = [&](uint32_t code) {
        return static_cast<float>(std::min<int32_t>(static_cast<int32_t>(code) + ramp, 255)) /
               255.0f;
      };
      float *p = f.at(x, y);
      p[0] = level(block & 255), p[1] = level(block >> 8 & 255), p[2] = level(block >> 16 & 255);
      p[3] = level(block >> 24);
    }
  return f;
}

// A picture of 8-bit colours drawn at random, which hardly ever repeat.
FloatFrame unrepeatedColours(int32_t w, int32_t h) {
  FloatFrame f(w, h);
  std::mt19937 random(5);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        f.at(x, y)[c] = static_cast<float>(random() % 256) / 255.0f;
  return f;
}

// The picture in a frame format, converted row by row as a host would.
std::vector<uint8_t> encoded(const FloatFrame &picture, PixelFormatCode format) {
  const int32_t bytes = HX_BytesPerPixel(format);
  const int32_t number = BEToIRPixelFormat(SDKToBEPixelFormat(format));
  std::vector<uint8_t> frame(static_cast<size_t>(picture.width) * picture.height * bytes);
  for (int32_t y = 0; y < picture.height; ++y)
    EXPECT_EQ(IR_Convert(picture.at(0, y), 0, kIRFormatBGRA_Float,
                         frame.data() + static_cast<size_t>(y) * picture.width * bytes, 0, number,
                         picture.width, 1, 4),
              0);
  return frame;
}

// A frame big enough for the kernel cache, whose qualifier makes the hue test, gives the same
// bytes as with the plain rows forced: composite and mask views, soften off and on (the cache
// then feeds the mask pre-pass), edge thinning and inversion, under every instruction set (the
// vector rows compute the hue and look the cache up lane by lane), for colours that repeat and
// for colours that do not (the rows then stop asking the cache part way down the frame).
TEST(CorrectFrame, KernelCacheGivesThePlainBytes) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  settings.setCurve(1, {{0, 0}, {128, 150}, {255, 255}});
  HXFilter::QualifierSettings &q = settings.record.qualifier;
  q.hueWholeCircle = 0;
  q.hueStart = 0.9f, q.hueStartSoftness = 0.05f, q.hueEnd = 0.2f, q.hueEndSoftness = 0.05f;
  q.saturationStart = 0.1f, q.saturationStartSoftness = 0.05f;
  q.lumaStart = 0.1f, q.lumaStartSoftness = 0.05f, q.lumaEnd = 0.9f, q.lumaEndSoftness = 0.05f;
  // Above two pixels per cache entry, and more groups of lanes than the rows ask before they
  // judge the cache.
  for (const FloatFrame &picture : {repeatedColours(400, 340), unrepeatedColours(400, 340)}) {

    struct Look {
      const char *name;
      int32_t viewMode;
      float edgeThinning;
      int32_t invertMode;
    };
    const Look looks[] = {
        {"composite", 1, 0.0f, 1}, {"mask view", 4, 0.0f, 1}, {"thinned, inverted", 1, 40.0f, 3}};
    for (const Look &look : looks) {
      settings.record.viewMode = look.viewMode;
      q.edgeThinning = look.edgeThinning;
      q.invertMode = look.invertMode;
      for (PixelFormatCode format :
           {kPixelFormatBGRA_8, kPixelFormatBGRA_Float, kPixelFormatVUYA601_8}) {
        const std::vector<uint8_t> input = encoded(picture, format);
        const int32_t rowBytes = picture.width * HX_BytesPerPixel(format);
        for (float soften : {0.0f, 10.0f}) {
          q.soften = soften;
          q.softenRadiusX = q.softenRadiusY = soften * 1.4142135f;
          const std::string name = std::string(look.name) + ", format " + std::to_string(format) +
                                   ", soften " + std::to_string(soften);
          std::vector<uint8_t> plain(input.size());
          CurveCorrectorFilterRenderer renderer;
          rgbcurves_test::forcePlainPath(true);
          renderer.CorrectFrame(input.data(), rowBytes, format, plain.data(), rowBytes, format,
                                picture.width, picture.height, &settings.record);
          rgbcurves_test::forcePlainPath(false);
          EXPECT_FALSE(plain == input) << name << ": nothing was corrected";
          for (simd::Set isa : simd::kVectorSets) {
            if (!simd::processorHas(isa))
              continue;
            std::vector<uint8_t> cached(input.size());
            rgbcurves_test::capInstructionSet(isa);
            renderer.CorrectFrame(input.data(), rowBytes, format, cached.data(), rowBytes, format,
                                  picture.width, picture.height, &settings.record);
            rgbcurves_test::capInstructionSet(simd::kWidest);
            EXPECT_TRUE(cached == plain) << name << ", " << simd::nameOf(isa);
          }
        }
      }
    }
  }
}

// The rows ask the frame's cache lane by lane while it answers: to the last row for colours
// that repeat, and only until they can judge it for colours that do not, after the same number
// of pixels at every lane width.
TEST(FramePlan, LaneCacheIsAskedWhileItPays) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  HXFilter::QualifierSettings &q = settings.record.qualifier;
  q.hueWholeCircle = 0;
  q.hueStart = 0.9f, q.hueStartSoftness = 0.05f, q.hueEnd = 0.2f, q.hueEndSoftness = 0.05f;
  struct Case {
    const char *name;
    FloatFrame picture;
    bool paysToTheEnd;
  };
  const Case cases[] = {{"repeated colours", repeatedColours(400, 340), true},
                        {"unrepeated colours", unrepeatedColours(400, 340), false}};
  for (const Case &c : cases) {
    const std::vector<uint8_t> input = encoded(c.picture, kPixelFormatBGRA_8);
    const int32_t width = c.picture.width, height = c.picture.height;
    const int32_t rowBytes = 4 * width;
    for (simd::Set set : simd::kVectorSets) {
      const HXFilter::VectorRowTwin *twin = HXFilter::vectorRowTwin(set);
      if (twin == nullptr || !simd::processorHas(set))
        continue;
      rgbcurves_test::capInstructionSet(set);
      const std::string where = std::string(c.name) + ", " + simd::nameOf(set);
      std::vector<float> row(4 * static_cast<size_t>(width));
      const HXFilter::FrameRegion region{input.data(), rowBytes, kPixelFormatBGRA_8,
                                         nullptr,      rowBytes, kPixelFormatBGRA_8,
                                         width,        height};
      HXFilter::FramePlan plan;
      ASSERT_TRUE(plan.prepare(region, settings.record, row.data())) << where;
      const HXFilter::LaneKernelCache *cache = plan.correction().kernelCache;
      ASSERT_NE(cache, nullptr) << where;
      for (int32_t y = 0; y < height; ++y) {
        ASSERT_EQ(IR_Convert(input.data() + static_cast<size_t>(y) * rowBytes, 0, kIRFormatBGRA_8,
                             row.data(), 0, kIRFormatBGRA_Float, width, 1, 4),
                  0);
        plan.correctRow()(row.data(), row.data(), plan.maskRow(y), width, plan.correction());
      }
      // The pixels the rows hand the vector kernel: each row's whole groups of lanes.
      const int64_t grouped = static_cast<int64_t>(height) * (width - width % twin->lanes);
      if (c.paysToTheEnd) {
        EXPECT_EQ(cache->asked, grouped) << where;
      } else {
        // Judged once a row: within a row of the same count at every width.
        EXPECT_GE(cache->asked, HXFilter::kLaneCachePixelsToJudgeBy) << where;
        EXPECT_LT(cache->asked, HXFilter::kLaneCachePixelsToJudgeBy + width) << where;
        EXPECT_LT(2 * cache->answered, cache->asked) << where;
      }
    }
    rgbcurves_test::capInstructionSet(simd::kWidest);
  }
}

} // namespace

namespace {

// A qualifier without the hue test takes the vector rows with the weights computed lane by
// lane: the same bytes as the plain rows, in each format and view, with and without thinning.
TEST(CorrectFrame, HueFreeQualifierGivesThePlainBytes) {
  rendertest::TestSettings settings;
  settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  settings.setCurve(3, {{0, 20}, {255, 230}});
  HXFilter::QualifierSettings &q = settings.record.qualifier;
  q.saturationStart = 0.1f, q.saturationStartSoftness = 0.05f, q.saturationEnd = 0.8f;
  q.lumaStart = 0.2f, q.lumaStartSoftness = 0.1f, q.lumaEnd = 0.9f, q.lumaEndSoftness = 0.05f;
  const FloatFrame picture = repeatedColours(301, 37);
  for (int32_t viewMode : {1, 2, 4}) {
    for (float thinning : {0.0f, 45.0f}) {
      settings.record.viewMode = viewMode;
      q.edgeThinning = thinning;
      for (PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatBGRA_16,
                                     kPixelFormatBGRA_Float, kPixelFormatVUYA601_8}) {
        const std::vector<uint8_t> input = encoded(picture, format);
        const int32_t rowBytes = picture.width * HX_BytesPerPixel(format);
        std::vector<uint8_t> fast(input.size()), plain(input.size());
        CurveCorrectorFilterRenderer renderer;
        renderer.CorrectFrame(input.data(), rowBytes, format, fast.data(), rowBytes, format,
                              picture.width, picture.height, &settings.record);
        rgbcurves_test::forcePlainPath(true);
        renderer.CorrectFrame(input.data(), rowBytes, format, plain.data(), rowBytes, format,
                              picture.width, picture.height, &settings.record);
        rgbcurves_test::forcePlainPath(false);
        EXPECT_TRUE(fast == plain)
            << "format " << format << ", view " << viewMode << ", thinning " << thinning;
      }
    }
  }
}

} // namespace

namespace {

// Integer BGRA frames take their curves through the memos in the vector rows of each
// instruction set this processor has (the cap narrows the choice), whatever the order of the
// points: the same bytes as the plain rows, with weights from a kernel with and without the hue
// test, from the softened mask and constant over the frame, in the composite and luma views.
TEST(CorrectFrame, VectorMemoRowsGiveThePlainBytes) {
  struct Look {
    const char *name;
    bool hue, luma;
    float soften;
    int32_t viewMode;
  };
  const Look looks[] = {{"luma window", false, true, 0.0f, 1},
                        {"hue and luma windows", true, true, 0.0f, 1},
                        {"softened", false, true, 4.0f, 1},
                        {"no window, luma view", false, false, 0.0f, 2}};
  const std::vector<rendertest::CurvePoint> ascending = {{0, 0}, {128, 150}, {255, 255}};
  const std::vector<rendertest::CurvePoint> unsorted = {{10, 10}, {0, 0}, {200, 90}, {255, 255}};
  // More pixels than a memo has slots, so that both formats take memos.
  const FloatFrame picture = repeatedColours(301, 218);
  for (const Look &look : looks) {
    for (bool sorted : {true, false}) {
      rendertest::TestSettings settings;
      settings.setCurve(0, {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
      settings.setCurve(1, sorted ? ascending : unsorted);
      settings.setCurve(3, ascending); // blue shares green's memo when the red one differs
      settings.setCurve(2, ascending);
      settings.record.viewMode = look.viewMode;
      HXFilter::QualifierSettings &q = settings.record.qualifier;
      if (look.hue) {
        q.hueWholeCircle = 0;
        q.hueStart = 0.9f, q.hueStartSoftness = 0.05f, q.hueEnd = 0.3f, q.hueEndSoftness = 0.05f;
      }
      if (look.luma) {
        q.lumaStart = 0.2f, q.lumaStartSoftness = 0.1f, q.lumaEnd = 0.9f;
        q.lumaEndSoftness = 0.05f;
      }
      q.soften = look.soften;
      q.softenRadiusX = q.softenRadiusY = look.soften * 1.4142135f;
      for (PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatBGRA_16}) {
        const std::vector<uint8_t> input = encoded(picture, format);
        const int32_t rowBytes = picture.width * HX_BytesPerPixel(format);
        const std::string name = std::string(look.name) + (sorted ? "" : ", unsorted points") +
                                 ", format " + std::to_string(format);
        CurveCorrectorFilterRenderer renderer;
        std::vector<uint8_t> plain(input.size());
        rgbcurves_test::forcePlainPath(true);
        renderer.CorrectFrame(input.data(), rowBytes, format, plain.data(), rowBytes, format,
                              picture.width, picture.height, &settings.record);
        rgbcurves_test::forcePlainPath(false);
        EXPECT_FALSE(plain == input) << name << ": nothing was corrected";
        for (simd::Set isa : simd::kVectorSets) {
          if (!simd::processorHas(isa))
            continue;
          rgbcurves_test::capInstructionSet(isa);
          const std::string where = name + ", " + simd::nameOf(isa);
          std::vector<float> workingRow(4 * static_cast<size_t>(picture.width));
          const HXFilter::FrameRegion region{input.data(), rowBytes, format,        nullptr,
                                             rowBytes,     format,   picture.width, picture.height};
          HXFilter::FramePlan plan;
          ASSERT_TRUE(plan.prepare(region, settings.record, workingRow.data())) << where;
          EXPECT_EQ(plan.route(), HXFilter::FrameRoute::Rows) << where;
          EXPECT_EQ(plan.instructionSet(), isa) << where;
          ASSERT_NE(plan.correction().memos[0], nullptr) << where;
          // An empty slot's key is NaN; code 0's slot is learnt only up front, which the
          // vector evaluation does for curves of ascending points.
          EXPECT_EQ(!std::isnan(plan.correction().memos[0][0]), sorted) << where;
          std::vector<uint8_t> fast(input.size());
          renderer.CorrectFrame(input.data(), rowBytes, format, fast.data(), rowBytes, format,
                                picture.width, picture.height, &settings.record);
          std::vector<uint8_t> inPlace = input;
          renderer.CorrectFrame(inPlace.data(), rowBytes, format, inPlace.data(), rowBytes, format,
                                picture.width, picture.height, &settings.record);
          EXPECT_TRUE(fast == plain) << where;
          EXPECT_TRUE(inPlace == plain) << where << ", in place";
        }
        rgbcurves_test::capInstructionSet(simd::kWidest);
      }
    }
  }
}

} // namespace
