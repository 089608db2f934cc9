// RenderFrame end to end: the built effect library driven through the host kit, on frames in
// every pixel format the effect accepts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"

namespace {

using hostkit::Host;

constexpr uint8_t kSentinelByte = 0xCD;
constexpr PixelFormatCode kAllFormats[] = {kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float,
                                           kPixelFormatVUYA709_8,  kPixelFormatBGRA_16,
                                           kPixelFormatVUYA601_16, kPixelFormatBGRA_8,
                                           kPixelFormatVUYA601_8,  kPixelFormatVUYA709_Float};

std::shared_ptr<hostkit::EffectLibrary> effect() {
  static std::shared_ptr<hostkit::EffectLibrary> library =
      hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  return library;
}

int32_t irFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// A picture as float "BGra" pixels: blue, green, red, alpha.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<float> bgra;
  Picture(int32_t w, int32_t h) : width(w), height(h), bgra(static_cast<size_t>(w) * h * 4) {}
  float *at(int32_t x, int32_t y) { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
  void set(int32_t x, int32_t y, float r, float g, float b, float a = 1.0f) {
    float *p = at(x, y);
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  }
};

// A frame's bytes in one pixel format, rows packed (or reversed in memory: bottom-up).
struct TestFrame {
  PixelFormatCode format;
  int32_t width, height, bytesPerPixel;
  bool bottomUp = false;
  std::vector<uint8_t> bytes;

  TestFrame(PixelFormatCode f, int32_t w, int32_t h, bool reversed = false)
      : format(f), width(w), height(h),
        bytesPerPixel(HX_BytesPerPixel(f) ? HX_BytesPerPixel(f) : 4), bottomUp(reversed),
        bytes(static_cast<size_t>(w) * h * bytesPerPixel, kSentinelByte) {}
  int32_t packedRowBytes() const { return width * bytesPerPixel; }
  uint8_t *row(int32_t y) {
    const int32_t stored = bottomUp ? height - 1 - y : y;
    return bytes.data() + static_cast<size_t>(stored) * packedRowBytes();
  }
  hostkit::Frame frame() {
    hostkit::Frame f;
    f.pixels = height > 0 ? row(0) : bytes.data();
    f.rowBytes = bottomUp ? -packedRowBytes() : packedRowBytes();
    f.width = width;
    f.height = height;
    f.format = format;
    return f;
  }
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == kSentinelByte; });
  }
};

TestFrame encode(const Picture &picture, PixelFormatCode format, bool bottomUp = false) {
  TestFrame frame(format, picture.width, picture.height, bottomUp);
  for (int32_t y = 0; y < picture.height; ++y)
    IR_Convert(&picture.bgra[static_cast<size_t>(y) * picture.width * 4], 0, kIRFormatBGRA_Float,
               frame.row(y), 0, irFormat(format), picture.width, 1, 4);
  return frame;
}

Picture decode(TestFrame &frame) {
  Picture picture(frame.width, frame.height);
  for (int32_t y = 0; y < frame.height; ++y)
    IR_Convert(frame.row(y), 0, irFormat(frame.format), picture.at(0, y), 0, kIRFormatBGRA_Float,
               frame.width, 1, 4);
  return picture;
}

// A chart of primaries, secondaries, greys and a ramp, with varied alpha; every value an
// 8-bit level so that the integer formats hold it exactly.
Picture chart(int32_t w = 32, int32_t h = 6) {
  Picture p(w, h);
  const float colours[][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},         {0, 0, 1},
                              {1, 0, 1}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float alpha = static_cast<float>((x * 37 + y * 11) % 256) / 255.0f;
      if (x < 9) {
        p.set(x, y, colours[x][0], colours[x][1], colours[x][2], alpha);
      } else {
        const float v = static_cast<float>((x * 7 + y * 29) % 256) / 255.0f;
        p.set(x, y, v, static_cast<float>(x * 8 % 256) / 255.0f, 1.0f - v, alpha);
      }
    }
  return p;
}

// A grey picture whose left half has luma 64/255 and right half 192/255.
Picture halves(int32_t w, int32_t h) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float v = (x < w / 2 ? 64.0f : 192.0f) / 255.0f;
      p.set(x, y, v, v, v);
    }
  return p;
}

class RenderFrame : public ::testing::Test {
protected:
  void SetUp() override {
    host = std::make_unique<Host>(effect());
    ASSERT_EQ(host->startUp(), 0);
    ASSERT_EQ(host->defineParameters(), 0);
  }
  int index(const std::string &symbol) const {
    const hostkit::ParameterInfo *info = host->findParameter(symbol);
    if (info == nullptr)
      throw std::runtime_error("no parameter " + symbol);
    return info->index;
  }
  void set(const std::string &symbol, double value) { host->setValue(index(symbol), value); }
  // Curve "MASTER", "RED", "GREEN" or "BLUE"; the slots after the points become (0, 0).
  void setCurve(const std::string &curve, const std::vector<std::pair<double, double>> &points) {
    for (int i = 0; i < 16; ++i) {
      const std::string point = curve + "_POINT" + std::to_string(i + 1);
      const bool given = i < static_cast<int>(points.size());
      set(point + "_X", given ? points[i].first : 0.0);
      set(point + "_Y", given ? points[i].second : 0.0);
    }
  }
  // Every corrected pixel becomes grey 128/255.
  void flattenMaster() { setCurve("MASTER", {{0, 128}, {255, 128}}); }
  int32_t render(TestFrame &input, TestFrame &output) {
    return host->render(input.frame(), output.frame());
  }
  std::unique_ptr<Host> host;
};

// How far apart two decoded channels may be after the two conversions of the pipeline.
float tolerance(PixelFormatCode format) {
  switch (HX_BytesPerPixel(format)) {
  case 16:
    return 2e-6f;
  case 8:
    return 1.5f / 56064.0f; // about one code of 16-bit video range
  default:
    return 1.5f / 219.0f; // about one code of 8-bit video range
  }
}

class EveryFormat : public RenderFrame, public ::testing::WithParamInterface<PixelFormatCode> {};

TEST_P(EveryFormat, DefaultParametersGiveTheInputBack) {
  const PixelFormatCode format = GetParam();
  TestFrame input = encode(chart(), format);
  TestFrame output(format, input.width, input.height);
  ASSERT_EQ(render(input, output), 0);
  if (format == kPixelFormatBGRA_8 || format == kPixelFormatBGRA_16) {
    EXPECT_EQ(output.bytes, input.bytes) << "full-range BGRA codes come back exactly";
  }
  Picture in = decode(input), out = decode(output);
  for (size_t i = 0; i < in.bgra.size(); ++i)
    ASSERT_NEAR(out.bgra[i], in.bgra[i], tolerance(format))
        << hostkit::formatName(format) << " value " << i;
}

// With curves and a qualifier, each format gives exactly the bytes of the same correction done
// on its float "BGra" picture and then encoded: the pipeline's own conversions are the only
// difference between the formats.
TEST_P(EveryFormat, CorrectionMatchesTheFloatPathBitForBit) {
  const PixelFormatCode format = GetParam();
  setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  setCurve("RED", {{0, 255}, {255, 0}});
  setCurve("BLUE", {{0, 20}, {128, 100}, {255, 230}});
  set("LUMA_START_THRESHOLD", 10);
  set("LUMA_START_SOFTNESS", 10);
  set("LUMA_END_THRESHOLD", 80);
  set("LUMA_END_SOFTNESS", 10);
  TestFrame input = encode(chart(), format);
  TestFrame output(format, input.width, input.height);
  ASSERT_EQ(render(input, output), 0);

  Picture picture = decode(input);
  TestFrame floatInput = encode(picture, kPixelFormatBGRA_Float);
  TestFrame floatOutput(kPixelFormatBGRA_Float, input.width, input.height);
  ASSERT_EQ(render(floatInput, floatOutput), 0);
  TestFrame expected = encode(decode(floatOutput), format);
  EXPECT_EQ(output.bytes, expected.bytes) << hostkit::formatName(format);
  EXPECT_NE(output.bytes, input.bytes);
}

INSTANTIATE_TEST_SUITE_P(RenderFrame, EveryFormat, ::testing::ValuesIn(kAllFormats),
                         [](const auto &info) { return hostkit::formatName(info.param); });

// A picture holding every code of an integer BGRA format in each colour channel, each channel
// in its own order, with random alpha codes; pixels beyond one round of codes repeat them.
Picture everyCode(int32_t width, int32_t height, int32_t codeMax) {
  std::mt19937 random(static_cast<uint32_t>(codeMax));
  const int32_t codes = codeMax + 1;
  std::vector<int32_t> order[3];
  for (auto &o : order) {
    for (int32_t k = 0; k < codes; ++k)
      o.push_back(k);
    std::shuffle(o.begin(), o.end(), random);
  }
  const float scale = static_cast<float>(codeMax);
  Picture p(width, height);
  for (int32_t i = 0; i < width * height; ++i) {
    float *q = &p.bgra[4 * static_cast<size_t>(i)];
    for (int c = 0; c < 3; ++c)
      q[c] = static_cast<float>(order[c][i % codes]) / scale;
    q[3] = static_cast<float>(random() % codes) / scale;
  }
  return p;
}

struct CodeFrameCase {
  PixelFormatCode format;
  int32_t width, height, codeMax;
};

// Frames of "bgra" and "Bgra" large enough for the renderer to memoise the curves, holding
// every code: under curves of several shapes, with weights from the kernel, from the softened
// mask and constant over the frame, in each view, they give exactly the bytes of the same
// correction on their float "BGra" pictures, whose curves are evaluated pixel by pixel.
TEST_F(RenderFrame, EveryCodeOfIntegerSourcesMatchesTheFloatPath) {
  const CodeFrameCase frames[] = {{kPixelFormatBGRA_8, 263, 5, 255},
                                  {kPixelFormatBGRA_16, 263, 251, 65535}};
  const struct {
    const char *name;
    std::vector<std::pair<const char *, double>> values;
  } looks[] = {
      {"curves", {}},
      {"luma window",
       {{"LUMA_START_THRESHOLD", 20},
        {"LUMA_START_SOFTNESS", 10},
        {"LUMA_END_THRESHOLD", 70},
        {"LUMA_END_SOFTNESS", 10}}},
      {"luma view", {{"VIEW_MODE", 2}, {"LUMA_END_THRESHOLD", 60}, {"LUMA_END_SOFTNESS", 20}}},
      {"mask view", {{"SHOW_MASK", 1}, {"LUMA_END_THRESHOLD", 60}, {"LUMA_END_SOFTNESS", 20}}},
      {"softened", {{"LUMA_END_THRESHOLD", 50}, {"SOFTEN", 3}}},
      {"thinned", {{"EDGE_THINNING", 30}}},
      {"inverted mask", {{"INVERT", 3}}},
  };
  for (const CodeFrameCase &f : frames) {
    const Picture picture = everyCode(f.width, f.height, f.codeMax);
    TestFrame input = encode(picture, f.format);
    TestFrame floatInput = encode(picture, kPixelFormatBGRA_Float);
    for (bool sharedCurves : {false, true}) {
      for (const auto &look : looks) {
        host->resetValues();
        setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
        setCurve("RED", {{0, 255}, {255, 0}});
        setCurve("GREEN", {{30, 10}, {100, 100}, {100, 180}, {240, 250}});
        setCurve("BLUE", {{0, 20}, {128, 100}, {255, 230}});
        if (sharedCurves) {
          for (const char *channel : {"RED", "GREEN", "BLUE"})
            setCurve(channel, {{0, 10}, {90, 120}, {255, 240}});
        }
        for (const auto &[symbol, value] : look.values)
          set(symbol, value);
        const std::string name = hostkit::formatName(f.format) + ", " + look.name +
                                 (sharedCurves ? ", shared curves" : "");
        TestFrame output(f.format, f.width, f.height);
        ASSERT_EQ(render(input, output), 0) << name;
        TestFrame floatOutput(kPixelFormatBGRA_Float, f.width, f.height);
        ASSERT_EQ(render(floatInput, floatOutput), 0) << name;
        EXPECT_EQ(output.bytes, encode(decode(floatOutput), f.format).bytes) << name;
      }
    }
  }
}

// The 4-point master curve on a grey ramp, in float and in 8-bit; an inverting red curve
// touches red alone.
TEST_F(RenderFrame, KnownCurveOnARamp) {
  setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  Picture ramp(256, 1);
  for (int32_t x = 0; x < 256; ++x)
    ramp.set(x, 0, x / 255.0f, x / 255.0f, x / 255.0f);
  TestFrame input = encode(ramp, kPixelFormatBGRA_Float);
  TestFrame output(kPixelFormatBGRA_Float, 256, 1);
  ASSERT_EQ(render(input, output), 0);
  Picture out = decode(output);
  const struct {
    int32_t x;
    float curve;
  } known[] = {{0, 0}, {32, 54.02376f}, {64, 96}, {128, 127.8099f}, {200, 168.806f}, {255, 255}};
  for (const auto &k : known)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(out.at(k.x, 0)[c] * 255.0f, k.curve, 1e-3f) << "at " << k.x;

  TestFrame input8 = encode(ramp, kPixelFormatBGRA_8);
  TestFrame output8(kPixelFormatBGRA_8, 256, 1);
  setCurve("RED", {{0, 255}, {255, 0}});
  ASSERT_EQ(render(input8, output8), 0);
  const uint8_t expectedGreen[][2] = {{32, 54}, {64, 96}, {128, 128}, {200, 169}};
  for (const auto &e : expectedGreen) {
    const uint8_t *p = &output8.bytes[e[0] * 4];
    EXPECT_EQ(p[1], e[1]) << "green at " << int(e[0]);
    EXPECT_EQ(p[0], e[1]) << "blue at " << int(e[0]);
  }
  for (int32_t x = 0; x < 256; ++x) {
    // Red is inverted first, then goes through the master curve.
    const uint8_t red = output8.bytes[x * 4 + 2];
    const uint8_t redOfInverse = output8.bytes[(255 - x) * 4 + 1];
    EXPECT_NEAR(red, redOfInverse, 1) << "at " << x;
    EXPECT_EQ(output8.bytes[x * 4 + 3], 255);
  }
}

TEST_F(RenderFrame, LumaAndMaskModesWriteOpaqueGreys) {
  Picture picture = chart();
  TestFrame input = encode(picture, kPixelFormatBGRA_Float);

  set("VIEW_MODE", 2);
  TestFrame luma(kPixelFormatBGRA_Float, input.width, input.height);
  ASSERT_EQ(render(input, luma), 0);
  Picture l = decode(luma);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const float *in = picture.at(x, y), *out = l.at(x, y);
      const float expected = (0.299f * in[2] + 0.587f * in[1]) + 0.114f * in[0];
      EXPECT_NEAR(out[0], expected, 1e-6f);
      EXPECT_EQ(out[0], out[1]);
      EXPECT_EQ(out[0], out[2]);
      EXPECT_EQ(out[3], 1.0f);
    }

  // The mask, also with the luma view chosen, of a luma window up to one half.
  set("SHOW_MASK", 1);
  set("LUMA_END_THRESHOLD", 50);
  TestFrame mask(kPixelFormatBGRA_Float, input.width, input.height);
  ASSERT_EQ(render(input, mask), 0);
  Picture m = decode(mask);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const float *in = picture.at(x, y), *out = m.at(x, y);
      const float luma = (0.299f * in[2] + 0.587f * in[1]) + 0.114f * in[0];
      if (std::fabs(luma - 0.5f) < 1e-3f)
        continue; // the window's edge
      EXPECT_EQ(out[0], luma < 0.5f ? 1.0f : 0.0f) << x << "," << y;
      EXPECT_EQ(out[1], out[0]);
      EXPECT_EQ(out[2], out[0]);
      EXPECT_EQ(out[3], 1.0f);
    }
}

// A hue window around red with a saturation floor picks the reds of a chart and nothing
// else; the flat master curve makes each picked pixel grey 128.
TEST_F(RenderFrame, QualifierSelectingOnlyReds) {
  flattenMaster();
  set("HUE_OFFSET", 0);
  set("HUE_START_THRESHOLD", 95);
  set("HUE_END_THRESHOLD", 5);
  // A saturation window that ends at 1 would hold 0 as well (its test is circular), so it
  // ends just short of 1 to keep the greys out.
  set("SATURATION_START_THRESHOLD", 10);
  set("SATURATION_END_THRESHOLD", 99);
  Picture p(12, 2);
  const float colours[][3] = {{1, 0, 0},          {0.5f, 0, 0}, {1, 0.1f, 0.1f}, {1, 1, 0},
                              {0, 1, 0},          {0, 1, 1},    {0, 0, 1},       {1, 0, 1},
                              {0.5f, 0.5f, 0.5f}, {1, 1, 1},    {0, 0, 0},       {1, 0.5f, 0}};
  const bool red[] = {true,  true,  true,  false, false, false,
                      false, false, false, false, false, false};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 12; ++x)
      p.set(x, y, colours[x][0], colours[x][1], colours[x][2], 0.75f);
  TestFrame input = encode(p, kPixelFormatBGRA_8);
  TestFrame output(kPixelFormatBGRA_8, 12, 2);
  ASSERT_EQ(render(input, output), 0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const uint8_t *in = input.row(y) + x * 4, *out = output.row(y) + x * 4;
      if (red[x]) {
        EXPECT_EQ(out[0], 128) << x;
        EXPECT_EQ(out[1], 128) << x;
        EXPECT_EQ(out[2], 128) << x;
      } else {
        EXPECT_EQ(0, std::memcmp(in, out, 3)) << x;
      }
      EXPECT_EQ(out[3], in[3]);
    }
}

// Soften on: the mask pre-pass and the blur. Away from the mask's edge the two paths agree;
// at the edge the blur blends. Also from a "VUya" source, read in place by the pre-pass.
TEST_F(RenderFrame, SoftenOnAndOff) {
  for (PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatVUYA601_Float}) {
    flattenMaster();
    set("LUMA_END_THRESHOLD", 50);
    // Large enough that the blur's fall-off at the frame's borders has died away where the
    // two paths are compared.
    TestFrame input = encode(halves(128, 64), format);
    set("SOFTEN", 0);
    TestFrame off(format, 128, 64);
    ASSERT_EQ(render(input, off), 0);
    set("SOFTEN", 2);
    TestFrame on(format, 128, 64);
    ASSERT_EQ(render(input, on), 0);
    Picture a = decode(off), b = decode(on), in = decode(input);
    const std::string name = hostkit::formatName(format);
    for (int32_t y = 28; y < 36; ++y) {
      for (int32_t x : {28, 36, 92, 100}) {
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(b.at(x, y)[c], a.at(x, y)[c], 1e-4f) << name << " " << x << "," << y;
      }
      EXPECT_NEAR(a.at(28, y)[2], 128.0f / 255.0f, tolerance(format)) << name;
      EXPECT_NEAR(a.at(100, y)[2], in.at(100, y)[2], tolerance(format)) << name;
      // Just right of the edge the blur spreads some of the correction.
      EXPECT_LT(b.at(64, y)[2], a.at(64, y)[2] - 0.05f) << name;
      EXPECT_GT(b.at(64, y)[2], 128.0f / 255.0f) << name;
    }
  }
}

struct SplitCase {
  int32_t layout; // 1 horizontal, 2 vertical
  double percent;
  int32_t corrected; // rows or columns
};

class Split : public RenderFrame, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, CorrectsTheFirstPartAndCopiesTheRest) {
  const SplitCase c = GetParam();
  flattenMaster();
  set("SHOW_SPLIT_VIEW", 1);
  set("SPLIT_VIEW_LAYOUT", c.layout);
  host->setRawValue(index("SPLIT_VIEW_PERCENT"), c.percent);
  Picture picture = chart(40, 30);
  TestFrame input = encode(picture, kPixelFormatBGRA_8);
  TestFrame output(kPixelFormatBGRA_8, 40, 30);
  ASSERT_EQ(render(input, output), 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool corrected = (c.layout == 1 ? y : x) < c.corrected;
      const uint8_t *in = input.row(y) + 4 * x, *out = output.row(y) + 4 * x;
      if (corrected) {
        ASSERT_TRUE(out[0] == 128 && out[1] == 128 && out[2] == 128) << x << "," << y;
        ASSERT_EQ(out[3], in[3]);
      } else {
        ASSERT_EQ(0, std::memcmp(in, out, 4)) << "copied at " << x << "," << y;
      }
    }
}

const SplitCase kSplits[] = {{1, 0, 0},
                             {1, 33.9, 9},
                             {1, 50, 15},
                             {1, 100, 30},
                             {2, 0, 0},
                             {2, 33.9, 13},
                             {2, 50, 20},
                             {2, 100, 40},
                             {1, 250, 30},
                             {2, -20, 0},
                             {1, std::numeric_limits<double>::quiet_NaN(), 0}};

INSTANTIATE_TEST_SUITE_P(RenderFrame, Split, ::testing::ValuesIn(kSplits));

TEST_F(RenderFrame, BottomUpRows) {
  setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
  Picture picture = chart();
  TestFrame topDownIn = encode(picture, kPixelFormatBGRA_16);
  TestFrame topDownOut(kPixelFormatBGRA_16, picture.width, picture.height);
  ASSERT_EQ(render(topDownIn, topDownOut), 0);
  TestFrame bottomUpIn = encode(picture, kPixelFormatBGRA_16, true);
  TestFrame bottomUpOut(kPixelFormatBGRA_16, picture.width, picture.height, true);
  ASSERT_EQ(render(bottomUpIn, bottomUpOut), 0);
  for (int32_t y = 0; y < picture.height; ++y)
    EXPECT_EQ(0, std::memcmp(topDownOut.row(y), bottomUpOut.row(y), topDownOut.packedRowBytes()))
        << "row " << y;
  EXPECT_NE(topDownOut.bytes, topDownIn.bytes);
}

// A working row beyond 16,384 pixels comes from the host's transient memory: when that cannot
// be had the output is left untouched and the render says so (-4, with the error flag),
// otherwise the block is released after the frame.
TEST_F(RenderFrame, WideRowsTakeAndReleaseATransientBlock) {
  setCurve("RED", {{0, 255}, {255, 0}});
  for (int32_t width : {16384, 16385}) {
    Picture picture(width, 2);
    for (int32_t x = 0; x < width; ++x)
      for (int32_t y = 0; y < 2; ++y)
        picture.set(x, y, (x % 256) / 255.0f, 0.5f, 0.25f);
    TestFrame input = encode(picture, kPixelFormatBGRA_8);
    const bool needsBlock = width > 16384;

    TestFrame refused(kPixelFormatBGRA_8, width, 2);
    IR_TestFailTransientAllocation(1);
    ASSERT_EQ(render(input, refused), needsBlock ? -4 : 0);
    IR_TestFailTransientAllocation(0);
    EXPECT_EQ(refused.untouched(), needsBlock) << width;
    EXPECT_EQ((host->output().flags & kHostOutputFlagError) != 0, needsBlock) << width;

    TestFrame output(kPixelFormatBGRA_8, width, 2);
    ASSERT_EQ(render(input, output), 0);
    EXPECT_EQ(IR_TestTransientBlocksHeld(), 0) << width;
    EXPECT_EQ(output.row(1)[4 * (width - 1) + 2], 255 - (width - 1) % 256) << width;
  }
}

TEST_F(RenderFrame, UnsupportedOutputFormatIsRefusedUntouched) {
  const PixelFormatCode unknown = hostkit::formatCode("ABCD");
  TestFrame input(unknown, 8, 4), output(unknown, 8, 4);
  std::fill(input.bytes.begin(), input.bytes.end(), 7);
  EXPECT_EQ(render(input, output), 514);
  EXPECT_TRUE(output.untouched());
  EXPECT_EQ(host->heldSuiteCount(), 0) << "the suite is released";
  EXPECT_EQ(host->output().flags & kHostOutputFlagError, 0u);
  EXPECT_STREQ(host->output().message, "");
}

// Without the pixel-format suite the frame is taken as "bgra" and rendered, and the command
// reports 516 with the acquire message.
TEST_F(RenderFrame, MissingPixelFormatSuiteRendersAsBgra) {
  setCurve("RED", {{0, 255}, {255, 0}});
  hostkit::HostFaults faults;
  faults.missingSuites.insert(HX_PIXEL_FORMAT_SUITE);
  host->setFaults(faults);
  Picture picture = chart();
  TestFrame input = encode(picture, kPixelFormatBGRA_8);
  TestFrame output(kPixelFormatBGRA_8, picture.width, picture.height);
  EXPECT_EQ(render(input, output), 516);
  EXPECT_NE(host->output().flags & kHostOutputFlagError, 0u);
  EXPECT_STREQ(host->output().message, "Not able to acquire HXFX Suite.");
  for (int32_t x = 0; x < picture.width; ++x)
    EXPECT_EQ(output.row(0)[4 * x + 2], 255 - input.row(0)[4 * x + 2]) << x;
  EXPECT_EQ(host->heldSuiteCount(), 0);
}

} // namespace
