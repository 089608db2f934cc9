// The readers of what users and project files hand to a look: JSON presets, .acv curve
// files, --set items and lists, and timelines (whose keyframes are looks again), the first
// byte choosing the reader. Each either gives assignments the effect accepts or throws the
// preset library's Error with a message of bounded length on one line; anything else (a
// crash, another exception, a value outside a parameter's range) is a finding.
#include <filesystem>
#include <memory>

#include "hostkit/Host.h"
#include "presets/Presets.h"
#include "presets/Timeline.h"
#include "tests/fuzz/FuzzTarget.h"

const char *const fuzz::kTargetName = "presets";

namespace {

std::unique_ptr<hostkit::Host> host;
std::string emptyFolder;
long accepted = 0;
long refused = 0;

void checkMessage(const presets::Error &error) {
  const std::string message = error.what();
  // The longest a message gets: a path, a key and a value, each capped.
  if (message.size() > 1200)
    fuzz::finding("a message echoes its input unbounded", std::to_string(message.size()));
  if (message.find('\n') != std::string::npos || message.find('\0') != std::string::npos)
    fuzz::finding("a message spans lines or holds a NUL", message.substr(0, 200));
}

void checkAssignments(const std::vector<presets::Assignment> &assignments) {
  for (const presets::Assignment &a : assignments) {
    const hostkit::ParameterInfo &param = host->parameter(a.index);
    if (!(a.value >= param.minimum && a.value <= param.maximum))
      fuzz::finding("an assignment outside its parameter's range", param.symbol);
  }
  // The host takes every value it is given.
  presets::apply(assignments, *host);
  host->resetValues();
}

} // namespace

std::string fuzz::summary() {
  return ", " + std::to_string(accepted) + " accepted, " + std::to_string(refused) + " refused";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  host = std::make_unique<hostkit::Host>(hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH));
  host->setRecordCalls(false);
  if (host->startUp() != 0 || host->defineParameters() != 0)
    fuzz::finding("the effect did not start");
  // Timelines name looks by path relative to their folder: one that holds nothing.
  emptyFolder = (std::filesystem::temp_directory_path() / "rgbcurves-fuzz-empty").string();
  std::filesystem::create_directories(emptyFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const uint8_t reader = choices.byte();
  const double when = double(choices.between(-2, 400)) / 8;
  const std::string text = choices.rest();
  const presets::Parameters &params = host->parameters();
  try {
    switch (reader % 5) {
    case 0:
      checkAssignments(presets::readJsonPreset(text, "fuzz.json", params));
      break;
    case 1:
      checkAssignments(presets::readCurveFile(std::vector<uint8_t>(text.begin(), text.end()),
                                              "fuzz.acv", params));
      break;
    case 2:
      checkAssignments({presets::parseSetItem(text, params)});
      break;
    case 3:
      checkAssignments(presets::parseSetList(text, params));
      break;
    default: {
      const presets::Timeline timeline =
          presets::readTimeline(text, "fuzz.timeline", emptyFolder, params);
      checkAssignments(timeline.valuesAt(when, 25));
      break;
    }
    }
    ++accepted;
  } catch (const presets::Error &error) {
    checkMessage(error);
    ++refused;
  }
  return 0;
}
