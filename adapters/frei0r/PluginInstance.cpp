#include "adapters/frei0r/PluginInstance.h"

#include <cstring>
#include <exception>

#include "adapters/frei0r/ProblemReport.h"
#include "adapters/frei0r/RedBlueSwap.h"

namespace frei0r_adapter {

PluginInstance::PluginInstance(uint32_t width, uint32_t height) : width_(width), height_(height) {}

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

void PluginInstance::update(const uint32_t *in, uint32_t *out) {
  if (in == nullptr || out == nullptr)
    return;
  std::unique_ptr<RenderSlot> slot;
  try {
    const std::shared_ptr<const Look> look = currentLook();
    if (!look->problem.empty()) {
      reportProblemOnce(look->problem);
      passThrough(in, out);
      return;
    }
    slot = takeSlot();
    render(*look, *slot, in, out);
    returnSlot(std::move(slot));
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
      look->assignments = *effect_->presetAssignments(preset);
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
    }
  }
  return look;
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
  return slot;
}

void PluginInstance::returnSlot(std::unique_ptr<RenderSlot> slot) {
  std::lock_guard lock(mutex_);
  idleSlots_.push_back(std::move(slot));
}

void PluginInstance::render(const Look &look, RenderSlot &slot, const uint32_t *in, uint32_t *out) {
  const size_t pixelCount = size_t(width_) * height_;
  // The input is swapped into the slot's own frame first, so the effect may write out even
  // when the host hands in and out as one buffer, and a failure can still restore it.
  slot.bgra.resize(pixelCount * 4);
  swapRedBlue(reinterpret_cast<const uint8_t *>(in), slot.bgra.data(), pixelCount);
  auto restoreInput = [&] {
    swapRedBlue(slot.bgra.data(), reinterpret_cast<uint8_t *>(out), pixelCount);
  };

  hostkit::Host &host = *slot.host;
  try {
    if (slot.appliedGeneration != look.generation) {
      slot.appliedGeneration = 0; // a partial apply must be redone
      host.resetValues();
      presets::apply(look.assignments, host);
      slot.appliedGeneration = look.generation;
    }
  } catch (const std::exception &error) {
    reportProblemOnce(std::string("parameter values: ") + error.what());
    restoreInput();
    return;
  }

  const auto rowBytes = int32_t(width_ * 4);
  const hostkit::Frame input{slot.bgra.data(), rowBytes, int32_t(width_), int32_t(height_),
                             kPixelFormatBGRA_8};
  const hostkit::Frame output{out, rowBytes, int32_t(width_), int32_t(height_), kPixelFormatBGRA_8};
  int32_t result = 0;
  std::string failure;
  try {
    result = host.render(input, output);
  } catch (const std::exception &error) {
    failure = std::string("rendering failed: ") + error.what();
  }
  // The host records every callback; a long run must not accumulate them.
  host.clearCalls();
  if (failure.empty() && result != 0)
    failure =
        "the effect answered RenderFrame with result " + std::to_string(result) + " (expected 0)";
  if (!failure.empty()) {
    reportProblemOnce(failure);
    restoreInput();
    return;
  }
  swapRedBlue(reinterpret_cast<const uint8_t *>(out), reinterpret_cast<uint8_t *>(out), pixelCount);
}

void PluginInstance::passThrough(const uint32_t *in, uint32_t *out) const {
  if (in != out)
    std::memmove(out, in, size_t(width_) * height_ * 4);
}

} // namespace frei0r_adapter
