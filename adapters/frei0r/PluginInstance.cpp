#include "adapters/frei0r/PluginInstance.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <cmath>
#include <filesystem>

#include "adapters/frei0r/LookFolders.h"
#include "adapters/frei0r/ProblemReport.h"
#include "adapters/frei0r/RedBlueSwap.h"
#include "presets/LookLibrary.h"

namespace frei0r_adapter {

namespace {

// Below about this many pixels a band costs more than another thread saves: each render sets
// up per-frame tables and caches of its own, and the effect keeps some of them for frames
// at least this big.
constexpr size_t kMinimumBandPixels = size_t{1} << 17;

} // namespace

PluginInstance::PluginInstance(uint32_t width, uint32_t height, unsigned threadCount)
    : width_(width), height_(height), pool_(sharedBandPool(threadCount)) {}

// The pooled hosts shut their effect down before the instance lets go of the library.
PluginInstance::~PluginInstance() = default;

void PluginInstance::setText(int parameter, const char *text) {
  if (parameter < 0 || parameter >= kParameterCount)
    return;
  const char *value = text ? text : "";
  std::lock_guard lock(mutex_);
  // Hosts such as melt set every parameter before every frame: an unchanged text costs a
  // comparison, not a parse.
  if (texts_[parameter] == value)
    return;
  texts_[parameter] = value;
  lookIsStale_ = true;
}

const char *PluginInstance::text(int parameter) const {
  if (parameter < 0 || parameter >= kParameterCount)
    return "";
  std::lock_guard lock(mutex_);
  return texts_[parameter].c_str();
}

void PluginInstance::setNumber(int numeric, double value) {
  if (numeric < 0 || numeric >= int(numbers_.size()))
    return;
  value = std::isnan(value) ? kNumericParameters[size_t(numeric)].defaultValue
                            : std::clamp(value, 0.0, 1.0);
  std::lock_guard lock(mutex_);
  if (numbers_[size_t(numeric)] == value)
    return;
  numbers_[size_t(numeric)] = value;
  lookIsStale_ = true;
}

double PluginInstance::number(int numeric) const {
  if (numeric < 0 || numeric >= int(numbers_.size()))
    return 0;
  std::lock_guard lock(mutex_);
  return numbers_[size_t(numeric)];
}

void PluginInstance::update(double seconds, const uint32_t *in, uint32_t *out) {
  if (in == nullptr || out == nullptr)
    return;
  try {
    std::shared_ptr<const Look> look = currentLook();
    if (!look->problem.empty()) {
      reportProblemOnce(look->problem);
      passThrough(in, out);
      return;
    }
    if (look->timeline) {
      const std::optional<double> at = timelineSeconds(*look->timeline, seconds);
      if (!at) {
        reportProblemOnce("the host gives this frame no time, so the timeline cannot be read: "
                          "give the timeline a \"frameRate\" to read it by counting frames");
        passThrough(in, out);
        return;
      }
      look = lookAt(*look, *at);
    }
    if (look->strength < 1) {
      const std::vector<uint32_t> original(in, in + size_t(width_) * height_);
      render(*look, in, out);
      blendWithOriginal(original, out, look->strength);
    } else {
      render(*look, in, out);
    }
  } catch (const std::exception &error) {
    // Only failures before the effect wrote into out reach here (render handles its own).
    reportProblemOnce(error.what());
    passThrough(in, out);
  } catch (...) {
    reportProblemOnce("an unexpected failure");
    passThrough(in, out);
  }
}

std::shared_ptr<const PluginInstance::Look> PluginInstance::currentLook() {
  std::lock_guard lock(mutex_);
  if (!effect_) {
    try {
      effect_ = sharedEffect();
    } catch (const std::exception &error) {
      auto failed = std::make_shared<Look>();
      failed->problem = error.what();
      return failed;
    }
  }
  if (lookIsStale_ || !look_) {
    look_ = resolveLook(++generation_);
    lookIsStale_ = false;
  }
  return look_;
}

std::shared_ptr<const PluginInstance::Look> PluginInstance::resolveLook(uint64_t generation) const {
  auto look = std::make_shared<Look>();
  look->generation = generation;
  const std::string &preset = texts_[kPresetParameter];
  const std::string &setList = texts_[kSetParameter];
  if (!preset.empty()) {
    try {
      // A shipped look by name, a preset file, or a timeline (a JSON file with keyframes).
      const std::string path = presets::findLook(preset, lookFolders());
      std::string extension = std::filesystem::path(path).extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      if (extension == ".json" &&
          presets::isTimelineText(presets::readLookFile(path, "preset file")))
        look->timeline = std::make_shared<const presets::Timeline>(
            presets::readTimelineFile(path, effect_->parameters(), lookFolders()));
      else
        look->assignments = *effect_->presetAssignments(path);
    } catch (const std::exception &error) {
      look->problem = std::string("parameter 'preset': ") + error.what();
      return look;
    }
  }
  if (!setList.empty()) {
    try {
      const Assignments items = presets::parseSetList(setList, effect_->parameters());
      look->assignments.insert(look->assignments.end(), items.begin(), items.end());
    } catch (const std::exception &error) {
      look->problem = std::string("parameter 'set': ") + error.what();
      return look;
    }
  }
  // The numeric parameters the host moved from their defaults go last: they are what the
  // host keyframes.
  for (size_t i = 0; i < kNumericParameters.size(); ++i) {
    const NumericParameter &numeric = kNumericParameters[i];
    if (numbers_[i] == numeric.defaultValue)
      continue;
    if (numeric.symbol == nullptr) {
      look->strength = numbers_[i];
      continue;
    }
    try {
      look->assignments.push_back(
          presets::checkValue(presets::findParameter(numeric.symbol, effect_->parameters()),
                              numbers_[i] * numeric.scale));
    } catch (const std::exception &error) {
      look->problem = std::string("parameter '") + numeric.name + "': " + error.what();
      return look;
    }
  }
  return look;
}

std::optional<double> PluginInstance::timelineSeconds(const presets::Timeline &timeline,
                                                      double hostSeconds) {
  uint64_t frame = 0;
  {
    std::lock_guard lock(mutex_);
    frame = framesSeen_++;
  }
  // FFmpeg's frei0r filter loses a frame's time when it copies the frame into rows of another
  // distance (frame widths that its alignment does not fit), and hands over the missing
  // time's marker, -2^63 ticks: hundreds of years before the start.
  constexpr double kEarliestTime = -86400.0;
  if (std::isfinite(hostSeconds) && hostSeconds >= kEarliestTime)
    return hostSeconds;
  if (timeline.frameRate() > 0)
    return double(frame) / timeline.frameRate();
  return std::nullopt;
}

std::shared_ptr<const PluginInstance::Look> PluginInstance::lookAt(const Look &look,
                                                                   double seconds) {
  auto frame = std::make_shared<Look>();
  {
    std::lock_guard lock(mutex_);
    frame->generation = ++generation_; // every slot applies this frame's values afresh
  }
  frame->assignments = look.timeline->valuesAt(seconds);
  frame->assignments.insert(frame->assignments.end(), look.assignments.begin(),
                            look.assignments.end());
  frame->strength = look.strength;
  return frame;
}

void PluginInstance::blendWithOriginal(const std::vector<uint32_t> &original, uint32_t *out,
                                       double strength) const {
  const auto weight = float(strength);
  const auto *before = reinterpret_cast<const uint8_t *>(original.data());
  auto *after = reinterpret_cast<uint8_t *>(out);
  for (size_t i = 0; i < original.size() * 4; ++i)
    after[i] =
        uint8_t(std::lround(float(before[i]) + weight * (float(after[i]) - float(before[i]))));
}

std::unique_ptr<PluginInstance::RenderSlot> PluginInstance::takeSlot() {
  std::shared_ptr<const LoadedEffect> effect;
  {
    std::lock_guard lock(mutex_);
    if (!idleSlots_.empty()) {
      std::unique_ptr<RenderSlot> slot = std::move(idleSlots_.back());
      idleSlots_.pop_back();
      return slot;
    }
    effect = effect_;
  }
  // A new host starts the effect, which takes a while: outside the lock.
  auto slot = std::make_unique<RenderSlot>();
  slot->host = effect->newHost();
  slot->host->setRecordCalls(false); // a long run must not accumulate callbacks
  return slot;
}

void PluginInstance::returnSlot(std::unique_ptr<RenderSlot> slot) {
  std::lock_guard lock(mutex_);
  idleSlots_.push_back(std::move(slot));
}

void PluginInstance::applyLook(const LoadedEffect &effect, const Look &look,
                               RenderSlot &slot) const {
  if (slot.appliedGeneration == look.generation)
    return;
  try {
    slot.appliedGeneration = 0; // a partial apply must be redone
    slot.host->resetValues();
    presets::apply(look.assignments, *slot.host);
    slot.curvesExchanged = effect.redBlueCurves().exchangeable(*slot.host);
    if (slot.curvesExchanged)
      effect.redBlueCurves().exchange(*slot.host);
    slot.appliedGeneration = look.generation;
  } catch (const std::exception &error) {
    throw hostkit::Error(std::string("parameter values: ") + error.what());
  }
}

uint32_t PluginInstance::rowsPerBand(bool rowsAreIndependent) const {
  if (!rowsAreIndependent)
    return height_;
  // One band per thread: more would only add set-up, since every thread gets one.
  const size_t pixels = size_t(width_) * height_;
  const size_t bands = std::clamp<size_t>(pixels / kMinimumBandPixels, 1, pool_->threadCount());
  return uint32_t((size_t(height_) + bands - 1) / bands);
}

void PluginInstance::render(const Look &look, const uint32_t *in, uint32_t *out) {
  // The look's values decide whether the frame may be cut: apply them to one host first.
  std::shared_ptr<const LoadedEffect> effect;
  {
    std::lock_guard lock(mutex_);
    effect = effect_;
  }
  std::unique_ptr<RenderSlot> slot = takeSlot();
  bool rowsAreIndependent = false;
  try {
    applyLook(*effect, look, *slot);
    rowsAreIndependent = effect->rowsAreIndependent(*slot->host);
  } catch (...) {
    returnSlot(std::move(slot));
    throw;
  }

  FrameJob job;
  job.effect = effect.get();
  job.look = &look;
  job.curvesExchanged = slot->curvesExchanged;
  job.in = in;
  job.out = out;
  job.rowsPerBand = rowsPerBand(rowsAreIndependent);
  job.bandCount = (height_ + job.rowsPerBand - 1) / job.rowsPerBand;
  // In place, each band's input goes into a copy of the whole frame first, so the effect
  // may write out, and a failure anywhere can still restore every band.
  if (in == out) {
    slot->bgra.resize(size_t(width_) * height_ * 4);
    job.inputCopy = slot->bgra.data();
    job.copied.assign(job.bandCount, 0);
  } else {
    returnSlot(std::move(slot)); // the bands take hosts of their own
  }

  try {
    pool_->run(job.bandCount, [&](BandQueue &queue) { renderBands(job, queue); });
  } catch (const std::exception &error) {
    job.failed = true;
    job.failure = error.what();
  } catch (...) {
    job.failed = true;
    job.failure = "an unexpected failure";
  }
  if (job.failed) {
    reportProblemOnce(job.failure);
    if (job.inputCopy == nullptr) {
      passThrough(in, out);
    } else {
      for (size_t band = 0; band < job.bandCount; ++band) {
        if (!job.copied[band])
          continue;
        const size_t first = size_t(band) * job.rowsPerBand * width_;
        const size_t rows = std::min<size_t>(job.rowsPerBand, height_ - band * job.rowsPerBand);
        uint8_t *restored = reinterpret_cast<uint8_t *>(out + first);
        if (job.curvesExchanged)
          std::memcpy(restored, job.inputCopy + 4 * first, rows * width_ * 4);
        else
          swapRedBlue(job.inputCopy + 4 * first, restored, rows * width_);
      }
    }
  }
  if (slot)
    returnSlot(std::move(slot));
}

void PluginInstance::renderBands(FrameJob &job, BandQueue &queue) {
  std::unique_ptr<RenderSlot> slot = takeSlot();
  try {
    applyLook(*job.effect, *job.look, *slot);
    while (const std::optional<size_t> band = queue.next()) {
      if (job.failed.load(std::memory_order_relaxed))
        continue; // the frame is restored anyway: hand out the rest undone
      std::string failure = renderBand(job, *band, *slot);
      if (!failure.empty()) {
        std::lock_guard lock(job.failureMutex);
        if (!job.failed.exchange(true))
          job.failure = std::move(failure);
      }
    }
  } catch (...) {
    returnSlot(std::move(slot));
    throw;
  }
  returnSlot(std::move(slot));
}

std::string PluginInstance::renderBand(FrameJob &job, size_t band, RenderSlot &slot) const {
  const size_t firstRow = band * job.rowsPerBand;
  const auto rows = uint32_t(std::min<size_t>(job.rowsPerBand, height_ - firstRow));
  const size_t first = firstRow * width_;
  const size_t pixelCount = size_t(rows) * width_;
  const auto *in = reinterpret_cast<const uint8_t *>(job.in + first);
  const uint8_t *source = in;
  if (job.inputCopy != nullptr) {
    uint8_t *copy = job.inputCopy + 4 * first;
    if (job.curvesExchanged)
      std::memcpy(copy, in, pixelCount * 4);
    else
      swapRedBlue(in, copy, pixelCount);
    job.copied[band] = 1;
    source = copy;
  } else if (!job.curvesExchanged) {
    if (slot.bgra.size() < pixelCount * 4)
      slot.bgra.resize(pixelCount * 4);
    swapRedBlue(in, slot.bgra.data(), pixelCount);
    source = slot.bgra.data();
  }

  uint32_t *out = job.out + first;
  const auto rowBytes = int32_t(width_ * 4);
  // The effect only reads its input frame.
  const hostkit::Frame input{const_cast<uint8_t *>(source), rowBytes, int32_t(width_),
                             int32_t(rows), kPixelFormatBGRA_8};
  const hostkit::Frame output{out, rowBytes, int32_t(width_), int32_t(rows), kPixelFormatBGRA_8};
  int32_t result = 0;
  try {
    result = slot.host->render(input, output);
  } catch (const std::exception &error) {
    return std::string("rendering failed: ") + error.what();
  }
  if (result != 0)
    return "the effect answered RenderFrame with result " + std::to_string(result) +
           " (expected 0)";
  if (!job.curvesExchanged)
    swapRedBlue(reinterpret_cast<const uint8_t *>(out), reinterpret_cast<uint8_t *>(out),
                pixelCount);
  return {};
}

void PluginInstance::passThrough(const uint32_t *in, uint32_t *out) const {
  if (in != out)
    std::memmove(out, in, size_t(width_) * height_ * 4);
}

} // namespace frei0r_adapter
