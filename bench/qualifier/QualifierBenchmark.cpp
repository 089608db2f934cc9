// The mask kernels over one 1920-pixel row and the mask soften over a 1920x1080 plane, in ns
// per pixel and bytes per second, beside memcpy of the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "qualifier/QualifierKernels.h"
#include "qualifier/QualifierSettings.h"
#include "qualifier/SoftenMask.h"

namespace {

// Each benchmark builds its buffers and settings before the timed loop, repeats just the kernel,
// soften or copy inside it, and hands its pixel and byte totals to one shared counter helper
// afterwards. The BENCHMARK lines register the functions during static initialisation, and the
// main at the end runs them. Random inputs come from fixed seeds, so runs of the same build work
// on the same data.
constexpr int32_t kRowWidth = 1920;
constexpr int32_t kPlaneWidth = 1920;
constexpr int32_t kPlaneHeight = 1080;

void setPixelCounters(benchmark::State &state, int64_t pixels, int64_t bytesPerIteration) {
  state.SetBytesProcessed(state.iterations() * bytesPerIteration);
  // The rate multiplies the value by the iterations and divides by the seconds, and kInvert flips
  // it, which turns gigapixels per second into nanoseconds per pixel. For 1920 pixels in 1.92
  // microseconds: 1.92e-6 / 1.92e-6 = 1 ns.
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

HXFilter::QualifierSettings benchmarkSettings() {
  HXFilter::QualifierSettings s{};
  s.hueStartSoftness = 0.05f;
  s.hueStart = 0.3f;
  s.hueEndSoftness = 0.05f;
  s.hueEnd = 0.45f;
  s.saturationStartSoftness = 0.1f;
  s.saturationStart = 0.2f;
  s.saturationEndSoftness = 0.1f;
  s.saturationEnd = 0.7f;
  s.lumaStartSoftness = 0.1f;
  s.lumaStart = 0.2f;
  s.lumaEndSoftness = 0.1f;
  s.lumaEnd = 0.8f;
  s.edgeThinning = 40.0f;
  s.invertMode = 1;
  return s;
}

// Pixels scattered at random over the colour space (the branches of the window tests mispredict
// often), or a smooth sweep as along a row of a picture.
enum Pattern { kRandom = 0, kSmooth = 1 };

// Reads Y, Cb, Cr (12 bytes) and writes the weight (4 bytes) per pixel.
void BM_Kernel(benchmark::State &state) {
  // The first argument picks the table entry and also seeds the generator below, so each kernel
  // gets its own repeatable random row.
  const auto index = static_cast<uint32_t>(state.range(0));
  const auto pattern = static_cast<Pattern>(state.range(1));
  const HXFilter::QualifierKernel kernel = HXFilter::kQualifierKernels[index];
  const HXFilter::QualifierSettings settings = benchmarkSettings();
  std::mt19937 random(index);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), chroma(-0.5f, 0.5f);
  std::vector<float> y(kRowWidth), cb(kRowWidth), cr(kRowWidth), weight(kRowWidth);
  for (int32_t x = 0; x < kRowWidth; ++x) {
    if (pattern == kRandom) {
      y[x] = unit(random);
      cb[x] = chroma(random);
      cr[x] = chroma(random);
    } else {
      // t runs from 0 to 1919/1920, so chroma makes one full turn at radius 0.4 while luma climbs
      // from 0.2 to just under 0.8. At x = 480, t is 0.25: luma 0.35, Cb about 0, Cr 0.4.
      const float t = static_cast<float>(x) / kRowWidth;
      y[x] = 0.2f + 0.6f * t;
      cb[x] = 0.4f * std::cos(6.2831855f * t);
      cr[x] = 0.4f * std::sin(6.2831855f * t);
    }
  }
  for (auto _ : state) {
    // The kernel takes one pixel per call, so the time includes a call through the pointer for
    // each of them.
    for (int32_t x = 0; x < kRowWidth; ++x)
      weight[x] = kernel(&y[x], &cb[x], &cr[x], &settings);
    // The weights are never read again; without this and the clobber, the compiler could drop the
    // stores.
    benchmark::DoNotOptimize(weight.data());
    benchmark::ClobberMemory();
  }
  setPixelCounters(state, kRowWidth, kRowWidth * 16);
}
BENCHMARK(BM_Kernel)->ArgNames({"index", "smooth"})->ArgsProduct({{0, 2, 8, 56}, {0, 1}});

void BM_MemcpyKernelRow(benchmark::State &state) {
  std::vector<unsigned char> source(kRowWidth * 12, 1), destination(kRowWidth * 12);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  setPixelCounters(state, kRowWidth, kRowWidth * 16);
}
BENCHMARK(BM_MemcpyKernelRow);

std::vector<float> randomPlane() {
  std::mt19937 random(1080);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Widening before the multiplication gives the element count in size_t: 2,073,600 floats.
  std::vector<float> plane(static_cast<std::size_t>(kPlaneWidth) * kPlaneHeight);
  for (float &v : plane)
    v = unit(random);
  return plane;
}

// Mode 1 along rows, 2 along columns, 3 both: one call, reading and writing the plane once.
void BM_SoftenMask(benchmark::State &state) {
  const auto mode = static_cast<uint32_t>(state.range(0));
  const double sigma = static_cast<double>(state.range(1));
  const std::vector<float> source = randomPlane();
  std::vector<float> destination(source.size());
  // Strides are in bytes: 1920 floats make 7680, with no padding between rows.
  constexpr int32_t rowBytes = kPlaneWidth * 4;
  for (auto _ : state) {
    HXFilter::SoftenMask(source.data(), rowBytes, destination.data(), rowBytes, kPlaneWidth,
                         kPlaneHeight, sigma, mode);
    benchmark::ClobberMemory();
  }
  // The 8 bytes are one float read and one written per pixel.
  setPixelCounters(state, int64_t{kPlaneWidth} * kPlaneHeight,
                   int64_t{kPlaneWidth} * kPlaneHeight * 8);
}
BENCHMARK(BM_SoftenMask)
    ->ArgNames({"mode", "sigma"})
    ->ArgsProduct({{1, 2, 3}, {1, 20}})
    ->Unit(benchmark::kMillisecond);

// The row pipeline's pair: rows from the first plane into the second, columns back.
void BM_SoftenMaskPipelinePair(benchmark::State &state) {
  const double sigma = static_cast<double>(state.range(0));
  // Not const, because the column pass writes back here: each iteration after the first starts
  // from the plane the previous one softened.
  std::vector<float> first = randomPlane();
  std::vector<float> second(first.size());
  constexpr int32_t rowBytes = kPlaneWidth * 4;
  for (auto _ : state) {
    HXFilter::SoftenMask(first.data(), rowBytes, second.data(), rowBytes, kPlaneWidth, kPlaneHeight,
                         sigma, HXFilter::SoftenAlongRows);
    // Must follow the row pass, since it reads the plane that pass has just filled.
    HXFilter::SoftenMask(second.data(), rowBytes, first.data(), rowBytes, kPlaneWidth, kPlaneHeight,
                         sigma, HXFilter::SoftenAlongColumns);
    benchmark::ClobberMemory();
  }
  // Two passes, each reading and writing a 4-byte float, make 16 bytes per pixel.
  setPixelCounters(state, int64_t{kPlaneWidth} * kPlaneHeight,
                   int64_t{kPlaneWidth} * kPlaneHeight * 16);
}
BENCHMARK(BM_SoftenMaskPipelinePair)
    ->ArgName("sigma")
    ->Arg(1)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);

void BM_MemcpyPlane(benchmark::State &state) {
  const std::vector<float> source = randomPlane();
  std::vector<float> destination(source.size());
  for (auto _ : state) {
    // Makes the source count as used outside, so the compiler can't assume its contents are known
    // when it compiles the copy.
    benchmark::DoNotOptimize(source.data());
    std::memcpy(destination.data(), source.data(), source.size() * sizeof(float));
    benchmark::ClobberMemory();
  }
  setPixelCounters(state, int64_t{kPlaneWidth} * kPlaneHeight,
                   int64_t{kPlaneWidth} * kPlaneHeight * 8);
}
BENCHMARK(BM_MemcpyPlane)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
