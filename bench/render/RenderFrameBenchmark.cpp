// One whole RenderFrame through the host kit at 1920x1080 (and other sizes where a row says
// so), in ns per pixel and bytes per
// second (the input frame's bytes), beside a memcpy of one frame of the same pixel size. The
// effect is linked into this program, so that each case has a twin with the plain rows forced
// (".../plain"): the fast paths' gain, in the same binary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"
#include "tests/support/SimdSwitch.h"

extern "C" int32_t EffectMain(int32_t command, HostInput *input, HostOutput *output,
                              ParamRecord **parameters, ImageBuffer *outputFrame);

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

enum class Settings {
  Defaults,
  Curves,
  CurvesQualifier,
  CurvesQualifierSoften,
  CurvesLumaSaturation
};

// Random colours repeat almost never; a natural picture repeats them a lot. TenBit is random
// colours on the 1,024 levels of 10-bit video and alpha opaque, as a 16-bit frame decoded from
// it holds.
enum class Content { Random, Natural, TenBit };

struct Size {
  int32_t width;
  int32_t height;
  int64_t pixels() const { return int64_t{width} * height; }
};

constexpr Size kFullHd{kWidth, kHeight};

void setCounters(benchmark::State &state, int64_t bytesPerFrame, int64_t pixels) {
  state.SetBytesProcessed(state.iterations() * bytesPerFrame);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A natural-like row: blocks of 64 by 64 pixels, each either one flat colour or a gentle
// gradient, with every value an 8-bit level, so colours repeat as in real footage.
void naturalRow(int32_t y, std::vector<float> &row) {
  for (int32_t x = 0; x < static_cast<int32_t>(row.size() / 4); ++x) {
    const uint32_t block = static_cast<uint32_t>((y / 64) * 97 + (x / 64)) * 2654435761u;
    const float base[3] = {static_cast<float>(block >> 24), static_cast<float>(block >> 16 & 255),
                           static_cast<float>(block >> 8 & 255)};
    const bool gradient = (block >> 4 & 3) == 0;
    const float ramp = gradient ? static_cast<float>((x % 64) + (y % 64)) * 0.5f : 0.0f;
    for (int c = 0; c < 3; ++c) {
      const float level = base[c] + ramp;
      row[4 * static_cast<size_t>(x) + c] = (level > 255.0f ? 255.0f : level) / 255.0f;
    }
    row[4 * static_cast<size_t>(x) + 3] = 1.0f;
  }
}

// A frame in the format, made by converting float "BGra" rows: random colours, or the
// natural-like picture.
std::vector<unsigned char> sampleFrame(PixelFormatCode format, Content content, Size size) {
  const int32_t bytesPerPixel = HX_BytesPerPixel(format);
  const int32_t number = BEToIRPixelFormat(SDKToBEPixelFormat(format));
  std::mt19937 random(1080);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> row(4 * static_cast<size_t>(size.width));
  std::vector<unsigned char> frame(static_cast<size_t>(size.pixels()) * bytesPerPixel);
  for (int32_t y = 0; y < size.height; ++y) {
    if (content == Content::Natural) {
      naturalRow(y, row);
    } else {
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = content != Content::TenBit ? unit(random)
                 : i % 4 == 3               ? 1.0f
                                            : std::round(unit(random) * 1023.0f) / 1023.0f;
    }
    IR_Convert(row.data(), 0, kIRFormatBGRA_Float,
               frame.data() + static_cast<size_t>(y) * size.width * bytesPerPixel, 0, number,
               size.width, 1, 4);
  }
  return frame;
}

class Effect {
public:
  Effect() : host_(hostkit::EffectLibrary::linked(RGBCURVES_EFFECT_PATH, &EffectMain)) {
    host_.startUp();
    host_.defineParameters();
  }
  void set(const std::string &symbol, double value) {
    host_.setValue(host_.findParameter(symbol)->index, value);
  }
  void setCurve(const std::string &curve, const std::vector<std::pair<double, double>> &points) {
    for (size_t i = 0; i < points.size(); ++i) {
      const std::string point = curve + "_POINT" + std::to_string(i + 1);
      set(point + "_X", points[i].first);
      set(point + "_Y", points[i].second);
    }
  }
  void apply(Settings settings) {
    if (settings == Settings::Defaults)
      return;
    setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
    setCurve("RED", {{0, 0}, {128, 150}, {255, 255}});
    setCurve("GREEN", {{0, 0}, {128, 110}, {255, 255}});
    setCurve("BLUE", {{0, 10}, {128, 128}, {255, 240}});
    if (settings == Settings::Curves)
      return;
    // Without the hue test (CurvesLumaSaturation) the qualifier's weights are computed lane by
    // lane.
    if (settings != Settings::CurvesLumaSaturation) {
      set("HUE_OFFSET", 0);
      set("HUE_START_THRESHOLD", 90);
      set("HUE_START_SOFTNESS", 5);
      set("HUE_END_THRESHOLD", 20);
      set("HUE_END_SOFTNESS", 5);
    }
    set("SATURATION_START_THRESHOLD", 10);
    set("SATURATION_START_SOFTNESS", 5);
    set("SATURATION_END_THRESHOLD", 90);
    set("SATURATION_END_SOFTNESS", 5);
    set("LUMA_START_THRESHOLD", 10);
    set("LUMA_START_SOFTNESS", 5);
    set("LUMA_END_THRESHOLD", 90);
    set("LUMA_END_SOFTNESS", 5);
    if (settings == Settings::CurvesQualifierSoften)
      set("SOFTEN", 10);
  }
  hostkit::Host &host() { return host_; }

private:
  hostkit::Host host_;
};

enum class Rows { Fast, Plain };

void renderFrame(benchmark::State &state, PixelFormatCode format, Settings settings,
                 Content content, Size size, Rows rows) {
  Effect effect;
  effect.apply(settings);
  std::vector<unsigned char> input = sampleFrame(format, content, size);
  std::vector<unsigned char> output(input.size());
  const int32_t rowBytes = size.width * HX_BytesPerPixel(format);
  const hostkit::Frame in{input.data(), rowBytes, size.width, size.height, format};
  const hostkit::Frame out{output.data(), rowBytes, size.width, size.height, format};
  rgbcurves_test::forcePlainPath(rows == Rows::Plain);
  for (auto _ : state) {
    if (effect.host().render(in, out) != 0) {
      state.SkipWithError("RenderFrame failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  rgbcurves_test::forcePlainPath(false);
  setCounters(state, static_cast<int64_t>(input.size()), size.pixels());
}

// The yardstick: one frame of the same bytes copied.
void copyFrame(benchmark::State &state, int32_t bytesPerPixel) {
  const size_t bytes = static_cast<size_t>(kPixels) * bytesPerPixel;
  std::vector<unsigned char> source(bytes, 1), destination(bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  setCounters(state, static_cast<int64_t>(bytes), kPixels);
}

const bool registered = [] {
  for (int32_t bytesPerPixel : {4, 16})
    benchmark::RegisterBenchmark(
        ("memcpy_frame/" + std::to_string(bytesPerPixel) + "B_per_pixel").c_str(), copyFrame,
        bytesPerPixel)
        ->Unit(benchmark::kMillisecond);
  // Every format, curves alone and with the qualifier, then the pictures and looks that
  // take other routes.
  const struct {
    const char *code;
    PixelFormatCode format;
  } formats[] = {{"BGra", kPixelFormatBGRA_Float}, {"VUya", kPixelFormatVUYA601_Float},
                 {"vUYa", kPixelFormatVUYA709_8},  {"Bgra", kPixelFormatBGRA_16},
                 {"Vuya", kPixelFormatVUYA601_16}, {"bgra", kPixelFormatBGRA_8},
                 {"vuya", kPixelFormatVUYA601_8},  {"VUYA", kPixelFormatVUYA709_Float}};
  struct Case {
    std::string name;
    PixelFormatCode format;
    Settings settings;
    Content content = Content::Random;
    Size size = kFullHd;
  };
  std::vector<Case> cases;
  for (const auto &f : formats) {
    const std::string prefix = std::string("RenderFrame/") + f.code;
    cases.push_back({prefix + "/curves", f.format, Settings::Curves});
    cases.push_back({prefix + "/curves_qualifier", f.format, Settings::CurvesQualifier});
    cases.push_back({prefix + "/curves_luma_saturation", f.format, Settings::CurvesLumaSaturation});
  }
  const Case more[] = {
      {"RenderFrame/bgra/defaults", kPixelFormatBGRA_8, Settings::Defaults},
      {"RenderFrame/bgra/curves_qualifier_soften10", kPixelFormatBGRA_8,
       Settings::CurvesQualifierSoften},
      {"RenderFrame/bgra/curves_qualifier/natural", kPixelFormatBGRA_8, Settings::CurvesQualifier,
       Content::Natural},
      {"RenderFrame/bgra/curves_qualifier_soften10/natural", kPixelFormatBGRA_8,
       Settings::CurvesQualifierSoften, Content::Natural},
      {"RenderFrame/BGra/curves_qualifier/natural", kPixelFormatBGRA_Float,
       Settings::CurvesQualifier, Content::Natural},
      {"RenderFrame/vuya/curves_qualifier_soften10/natural", kPixelFormatVUYA601_8,
       Settings::CurvesQualifierSoften, Content::Natural},
      // A small frame against a large one: what a frame costs besides its pixels.
      {"RenderFrame/Bgra/curves/640x360",
       kPixelFormatBGRA_16,
       Settings::Curves,
       Content::Random,
       {640, 360}},
      {"RenderFrame/Bgra/curves/640x360/tenbit",
       kPixelFormatBGRA_16,
       Settings::Curves,
       Content::TenBit,
       {640, 360}},
      {"RenderFrame/Bgra/curves/3840x2160",
       kPixelFormatBGRA_16,
       Settings::Curves,
       Content::Random,
       {3840, 2160}},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const Case &c : cases) {
    benchmark::RegisterBenchmark(c.name.c_str(), renderFrame, c.format, c.settings, c.content,
                                 c.size, Rows::Fast)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((c.name + "/plain").c_str(), renderFrame, c.format, c.settings,
                                 c.content, c.size, Rows::Plain)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

} // namespace

BENCHMARK_MAIN();
