// Every conversion direction over one 1920-pixel row, in ns per pixel and bytes per second
// (bytes read plus bytes written), beside a memcpy of the same bytes as the yardstick; each
// conversion with the widest kernels the processor has and with each narrower set (".../plain",
// ".../baseline", ".../avx2"), the cap being the tests' one switch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/ImageConversion.h"
#include "simd/InstructionSet.h"
#include "tests/support/SimdSwitch.h"

namespace {

constexpr int32_t kWidth = 1920;

struct Format {
  const char *code;
  int32_t number;
  int32_t bytesPerPixel;
};

constexpr Format kFormats[] = {
    {"BGra", kIRFormatBGRA_Float, 16}, {"VUya", kIRFormatVUYA601_Float, 16},
    {"vUYa", kIRFormatVUYA709_8, 4},   {"Bgra", kIRFormatBGRA_16, 8},
    {"Vuya", kIRFormatVUYA601_16, 8},  {"bgra", kIRFormatBGRA_8, 4},
    {"vuya", kIRFormatVUYA601_8, 4},   {"VUYA", kIRFormatVUYA709_Float, 16},
};

// A row of plausible pixels of the format: made by converting random float colours.
std::vector<unsigned char> sampleRow(const Format &f) {
  std::mt19937 random(1920);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> bgra(4 * kWidth);
  for (float &v : bgra)
    v = unit(random);
  std::vector<unsigned char> row(static_cast<std::size_t>(f.bytesPerPixel) * kWidth);
  if (f.number == kIRFormatBGRA_Float)
    std::memcpy(row.data(), bgra.data(), row.size());
  else
    IR_Convert(bgra.data(), 0, kIRFormatBGRA_Float, row.data(), 0, f.number, kWidth, 1, 4);
  return row;
}

void setCounters(benchmark::State &state, int64_t bytesPerRow) {
  state.SetBytesProcessed(state.iterations() * bytesPerRow);
  state.counters["per_pixel"] = benchmark::Counter(
      kWidth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void convertRow(benchmark::State &state, Format from, Format to, simd::Set widest) {
  rgbcurves_test::capInstructionSet(widest);
  std::vector<unsigned char> source = sampleRow(from);
  std::vector<unsigned char> destination(static_cast<std::size_t>(to.bytesPerPixel) * kWidth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    IR_Convert(source.data(), 0, from.number, destination.data(), 0, to.number, kWidth, 1, 4);
    benchmark::ClobberMemory();
  }
  rgbcurves_test::capInstructionSet(simd::kWidest);
  setCounters(state, static_cast<int64_t>(source.size() + destination.size()));
}

void registerConversion(const std::string &name, const Format &from, const Format &to) {
  benchmark::RegisterBenchmark(name.c_str(), convertRow, from, to, simd::kWidest);
  benchmark::RegisterBenchmark((name + "/plain").c_str(), convertRow, from, to, simd::Set::Plain);
  for (simd::Set set : simd::kVectorSets)
    if (set < simd::kWidest)
      benchmark::RegisterBenchmark((name + "/" + simd::nameOf(set)).c_str(), convertRow, from, to,
                                   set);
}

// Reads and writes bytesPerPixel·1920 bytes: the yardstick for a conversion that reads and
// writes rows of that size.
void copyRow(benchmark::State &state, int32_t bytesPerPixel) {
  const std::size_t bytes = static_cast<std::size_t>(bytesPerPixel) * kWidth;
  std::vector<unsigned char> source(bytes, 1), destination(bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  setCounters(state, static_cast<int64_t>(2 * bytes));
}

const bool registered = [] {
  for (int32_t bytesPerPixel : {4, 8, 16})
    benchmark::RegisterBenchmark(
        ("memcpy/" + std::to_string(bytesPerPixel) + "B_per_pixel").c_str(), copyRow,
        bytesPerPixel);
  const Format &bgraFloat = kFormats[0];
  const Format &vuyaFloat = kFormats[1];
  for (const Format &f : kFormats) {
    registerConversion(std::string(f.code) + "->BGra", f, bgraFloat);
    registerConversion(std::string(f.code) + "->VUya", f, vuyaFloat);
  }
  for (const Format &f : kFormats)
    registerConversion(std::string("BGra->") + f.code, bgraFloat, f);
  return true;
}();

} // namespace

BENCHMARK_MAIN();
