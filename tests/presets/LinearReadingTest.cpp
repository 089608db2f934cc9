// Every reader of look files at its bounds (the size cap, the nesting depth, the keyframe
// count): the heaviest inputs it accepts and the first it refuses, each read to its answer.
// Readers quadratic in a list's length took hours on such inputs; their cost per byte
// against a flat file of the same size is measured by bench/presets/LookReadingBenchmark.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "presets/Timeline.h"

#include "tests/presets/EffectParameters.h"

namespace {

using presetstest::effectParameters;
using testing::HasSubstr;

constexpr size_t kCap = presets::kMaxLookFileBytes;
constexpr size_t kMaxKeyframes = 100000;

// head, item(0), item(1)... separated by commas, then spaces and tail: exactly `bytes` long.
std::string filled(const std::string &head, const std::function<std::string(size_t)> &item,
                   const std::string &tail, size_t bytes) {
  std::string text = head;
  for (size_t i = 0;; ++i) {
    std::string next = i ? "," : "";
    next += item(i);
    if (text.size() + next.size() + tail.size() > bytes)
      break;
    text += next;
  }
  text.append(bytes - text.size() - tail.size(), ' ');
  return text + tail;
}

std::string repeated(const std::string &head, const std::string &item, const std::string &tail,
                     size_t bytes) {
  return filled(
      head, [&](size_t) { return item; }, tail, bytes);
}

std::string keyframes(size_t count) {
  std::string text = "{\"keyframes\":[";
  for (size_t i = 0; i < count; ++i)
    text += (i ? ",{\"time\":" : "{\"time\":") + std::to_string(i) + ",\"look\":{}}";
  return text + "]}";
}

enum class Reader { Preset, EditorLook, Timeline, TimelineProbe };

// What the reader said: "" for a file it took, else its error.
std::string read(Reader reader, const std::string &path, const std::string &text) {
  try {
    switch (reader) {
    case Reader::Preset:
      presets::readPresetFile(path, effectParameters());
      break;
    case Reader::EditorLook: // the body of a request to the editor, not a file
      presets::readJsonPreset(text, "look", effectParameters());
      break;
    case Reader::Timeline:
      presets::readTimelineFile(path, effectParameters());
      break;
    case Reader::TimelineProbe: // the frei0r plug-in's: a timeline or a preset?
      if (!presets::isTimelineText(presets::readLookFile(path, "preset file")))
        return "not a timeline";
      break;
    }
  } catch (const presets::Error &e) {
    return e.what();
  }
  return "";
}

TEST(LookReaders, AnswerAtEachBound) {
  const std::string deepHead = "{\"parameters\":" + std::string(30, '[');
  const std::string deepTail = std::string(30, ']') + "}";
  struct Case {
    const char *what;
    Reader reader;
    std::string text;
    const char *expected; // "" when accepted
  };
  const Case cases[] = {
      {"empty objects up to the size cap", Reader::Preset,
       repeated("{\"curves\":[", "{}", "]}", kCap), "\"curves\": expected an object, found array"},
      {"one byte over the cap", Reader::Preset, repeated("{\"curves\":[", "{}", "]}", kCap + 1),
       "larger than 16 MiB"},
      {"empty objects up to the editor's limit", Reader::EditorLook,
       repeated("{\"curves\":[", "{}", "]}", size_t(1) << 20),
       "\"curves\": expected an object, found array"},
      {"32 levels deep up to the cap", Reader::Preset, repeated(deepHead, "[]", deepTail, kCap),
       "\"parameters\": expected an object, found array"},
      {"33 levels deep", Reader::Preset, repeated(deepHead, "[[]]", deepTail, kCap),
       "nested more than 32 deep"},
      {"distinct keys up to the cap", Reader::Preset,
       filled(
           "{\"parameters\":{", [](size_t i) { return "\"k" + std::to_string(i) + "\":0"; }, "}}",
           kCap),
       "\"parameters.k0\": unknown parameter"},
      {"a repeated key at the end", Reader::Preset,
       filled(
           "{\"parameters\":{", [](size_t i) { return "\"k" + std::to_string(i) + "\":0"; },
           ",\"k0\":0}}", kCap),
       "the key \"k0\" appears twice"},
      {"the most keyframes", Reader::Timeline, keyframes(kMaxKeyframes), ""},
      {"one keyframe more", Reader::Timeline, keyframes(kMaxKeyframes + 1),
       "100001 keyframes, more than the 100000 a timeline may hold"},
      {"empty keyframes up to the cap", Reader::Timeline,
       repeated("{\"keyframes\":[", "{}", "]}", kCap), "more than the 100000"},
      {"empty keyframes up to the cap, probed", Reader::TimelineProbe,
       repeated("{\"keyframes\":[", "{}", "]}", kCap), ""},
  };

  const auto folder =
      std::filesystem::temp_directory_path() / ("linear-reading-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto &[what, reader, text, expected] : cases) {
    SCOPED_TRACE(what);
    const auto path = (folder / "look.json").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::string said = read(reader, path, text);
    if (*expected)
      EXPECT_THAT(said, HasSubstr(expected));
    else
      EXPECT_EQ(said, "");
  }
  std::filesystem::remove_all(folder);
}

} // namespace
