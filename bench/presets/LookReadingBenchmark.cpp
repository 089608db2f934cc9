// The look readers on texts of 256 KiB to 16 MiB: a preset that is one long string (the
// yardstick: the parser's cost per byte), a preset whose "curves" is a list of empty
// objects, and a timeline of keyframes with empty looks. Linear readers keep their bytes
// per second as the size grows.
#include <benchmark/benchmark.h>

#include <string>

#include "hostkit/Host.h"
#include "presets/Presets.h"
#include "presets/Timeline.h"

namespace {

const presets::Parameters &effectParameters() {
  static const presets::Parameters params = [] {
    hostkit::Host host(hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH));
    host.startUp();
    host.defineParameters();
    return host.parameters();
  }();
  return params;
}

// head, then items separated by commas, then tail: about `bytes` long.
template <class Item>
std::string filled(const char *head, Item item, const char *tail, size_t bytes) {
  std::string text = head;
  for (size_t i = 0; text.size() < bytes; ++i) {
    if (i)
      text += ',';
    item(text, i);
  }
  text += tail;
  return text;
}

template <class Read> void run(benchmark::State &state, const std::string &text, Read read) {
  for (auto _ : state) {
    try {
      read(text);
    } catch (const presets::Error &) {
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void readPreset(const std::string &text) {
  presets::readJsonPreset(text, "b.json", effectParameters());
}

void BM_PresetOneString(benchmark::State &state) {
  std::string text = "{\"description\":\"";
  text.append(size_t(state.range(0)), 'x');
  text += "\"}";
  run(state, text, readPreset);
}

void BM_PresetListOfObjects(benchmark::State &state) {
  const auto text = filled(
      "{\"curves\":[", [](std::string &out, size_t) { out += "{}"; }, "]}", size_t(state.range(0)));
  run(state, text, readPreset);
}

void BM_TimelineKeyframes(benchmark::State &state) {
  // Up to the keyframe bound: 100000 such keyframes take about 2.4 MB.
  const auto text = filled(
      "{\"keyframes\":[",
      [](std::string &out, size_t i) {
        out += "{\"time\":";
        out += std::to_string(i);
        out += ",\"look\":{}}";
      },
      "]}", size_t(state.range(0)));
  run(state, text,
      [](const std::string &t) { presets::readTimeline(t, "b.json", ".", effectParameters()); });
}

BENCHMARK(BM_PresetOneString)
    ->RangeMultiplier(4)
    ->Range(256 << 10, 16 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetListOfObjects)
    ->RangeMultiplier(4)
    ->Range(256 << 10, 16 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineKeyframes)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(2400000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
