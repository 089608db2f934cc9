// The frei0r filter's f0r_update on 1920x1080 RGBA frames, as a host calls it: on the
// host's thread only (RGBCURVES_THREADS=1) and on the instance's pool of every processor,
// in ns per pixel of wall time, beside a memcpy of one frame in the same binary.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

void setCounters(benchmark::State &state) {
  state.SetBytesProcessed(state.iterations() * kPixels * 4);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kPixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plug-in's functions, looked up by name as hosts do.
struct Plugin {
  void *handle;
  decltype(&f0r_construct) construct;
  decltype(&f0r_destruct) destruct;
  decltype(&f0r_set_param_value) setParam;
  decltype(&f0r_update) update;

  Plugin() : handle(dlopen(FREI0R_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr)
      throw std::runtime_error(dlerror());
    construct = reinterpret_cast<decltype(construct)>(dlsym(handle, "f0r_construct"));
    destruct = reinterpret_cast<decltype(destruct)>(dlsym(handle, "f0r_destruct"));
    setParam = reinterpret_cast<decltype(setParam)>(dlsym(handle, "f0r_set_param_value"));
    update = reinterpret_cast<decltype(update)>(dlsym(handle, "f0r_update"));
  }
};

const Plugin &plugin() {
  static const Plugin loaded;
  return loaded;
}

// Four curves, as the render benchmarks set them.
const std::string kCurves = "MASTER_POINT2_X=64;MASTER_POINT2_Y=96;MASTER_POINT3_X=192;"
                            "MASTER_POINT3_Y=160;MASTER_POINT4_X=255;MASTER_POINT4_Y=255;"
                            "RED_POINT2_X=128;RED_POINT2_Y=150;RED_POINT3_X=255;RED_POINT3_Y=255;"
                            "GREEN_POINT2_X=128;GREEN_POINT2_Y=110;GREEN_POINT3_X=255;"
                            "GREEN_POINT3_Y=255;BLUE_POINT1_Y=10;BLUE_POINT2_X=128;"
                            "BLUE_POINT2_Y=128;BLUE_POINT3_X=255;BLUE_POINT3_Y=240";
const std::string kQualifier =
    ";HUE_START_THRESHOLD=90;HUE_START_SOFTNESS=5;HUE_END_THRESHOLD=20;HUE_END_SOFTNESS=5;"
    "SATURATION_START_THRESHOLD=10;SATURATION_START_SOFTNESS=5;SATURATION_END_THRESHOLD=90;"
    "SATURATION_END_SOFTNESS=5;LUMA_START_THRESHOLD=10;LUMA_START_SOFTNESS=5;"
    "LUMA_END_THRESHOLD=90;LUMA_END_SOFTNESS=5";

// Blocks of 64 by 64 pixels of one colour or a gentle gradient, so colours repeat as in
// real footage; or random colours, which repeat almost never.
std::vector<uint32_t> sampleFrame(bool natural) {
  std::vector<uint32_t> frame(static_cast<size_t>(kPixels));
  std::mt19937 random(1080);
  for (unsigned y = 0; y < kHeight; ++y)
    for (unsigned x = 0; x < kWidth; ++x) {
      uint32_t pixel = random();
      if (natural) {
        const uint32_t block = ((y / 64) * 97 + (x / 64)) * 2654435761u;
        const uint32_t ramp = (block >> 4 & 3) == 0 ? ((x % 64) + (y % 64)) / 2 : 0;
        pixel = 0;
        for (int c = 0; c < 3; ++c)
          pixel |= std::min<uint32_t>(255, (block >> (24 - 8 * c) & 255) + ramp) << (8 * c);
      }
      frame[size_t(y) * kWidth + x] = pixel | 0xff000000u;
    }
  return frame;
}

// threads 0: the filter's default, every processor.
void update(benchmark::State &state, std::string setList, bool natural, unsigned threads) {
  if (threads == 0)
    unsetenv("RGBCURVES_THREADS");
  else
    setenv("RGBCURVES_THREADS", std::to_string(threads).c_str(), 1);
  const Plugin &f0r = plugin();
  f0r_instance_t instance = f0r.construct(kWidth, kHeight);
  const char *text = setList.c_str();
  f0r.setParam(instance, const_cast<char **>(&text), 1);
  const std::vector<uint32_t> in = sampleFrame(natural);
  std::vector<uint32_t> out(in.size());
  f0r.update(instance, 0.0, in.data(), out.data()); // hosts and threads started
  if (out == in)
    state.SkipWithError("the frame passed through unchanged");
  for (auto _ : state) {
    f0r.update(instance, 0.0, in.data(), out.data());
    benchmark::ClobberMemory();
  }
  setCounters(state);
  f0r.destruct(instance);
}

void copyFrame(benchmark::State &state) {
  std::vector<uint32_t> source(static_cast<size_t>(kPixels), 1),
      destination(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(destination.data(), source.data(), size_t(kPixels) * 4);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("memcpy_frame/4B_per_pixel", copyFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // A split view of all the rows corrects every pixel, but it is one render of the whole
  // frame: the filter's work without the bands.
  const std::string whole = ";SHOW_SPLIT_VIEW=on;SPLIT_VIEW_PERCENT=100";
  const struct {
    const char *name;
    std::string setList;
    bool natural;
  } cases[] = {
      {"f0r_update/curves", kCurves, false},
      {"f0r_update/curves/whole_frame", kCurves + whole, false},
      {"f0r_update/curves_qualifier/natural", kCurves + kQualifier, true},
      {"f0r_update/curves_qualifier_soften10/natural", kCurves + kQualifier + ";SOFTEN=10", true},
  };
  for (const auto &c : cases)
    for (const unsigned threads : {1u, 0u})
      benchmark::RegisterBenchmark(
          (std::string(c.name) + (threads == 1 ? "/threads:1" : "/threads:all")).c_str(), update,
          c.setList, c.natural, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return true;
}();

} // namespace

BENCHMARK_MAIN();
