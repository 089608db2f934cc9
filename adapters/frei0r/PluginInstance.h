// One frei0r filter instance: a frame size, the two parameter texts, and the hosts that
// render with them.
//
// Hosts may call update on one instance from several threads at once (each on its own
// frame), so an update shares nothing mutable: every thread that renders takes a host of
// its own from the instance's pool, and the resolved look it renders with is immutable.
//
// A frame whose rows render independently (see LoadedEffect::rowsAreIndependent) is cut
// into bands of rows, one for each of the instance's threads (on a pool of threads that the
// process's instances share), which render them at once;
// any other frame is one band, rendered on the calling thread. Each band's red and blue are
// swapped into scratch rows for the effect and back in the output, except for looks of
// curves alone, whose rows the effect takes as they come (see RedBlueCurves).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/frei0r/BandPool.h"
#include "adapters/frei0r/LoadedEffect.h"
#include "adapters/frei0r/NumericParameters.h"
#include "presets/Timeline.h"

namespace frei0r_adapter {

enum ParameterSlot : int { kPresetParameter = 0, kSetParameter = 1, kParameterCount = 2 };

class PluginInstance {
public:
  // Cheap: reads no file, loads nothing and starts no thread until the first frame.
  // threadCount counts the thread that calls update.
  PluginInstance(uint32_t width, uint32_t height, unsigned threadCount);
  ~PluginInstance();
  PluginInstance(const PluginInstance &) = delete;
  PluginInstance &operator=(const PluginInstance &) = delete;

  // Copies the text; the look is worked out again at the next frame, and only when the
  // text differs from the current one. A null text counts as empty.
  void setText(int parameter, const char *text);
  // The instance's own copy, valid until the next setText of the same parameter.
  const char *text(int parameter) const;
  // A numeric parameter (index into kNumericParameters), clamped to 0..1.
  void setNumber(int numeric, double value);
  double number(int numeric) const;

  // Renders one frame of width x height RGBA8888 pixels; passes the input through unchanged
  // when the effect or the parameters cannot be used. in and out may be the same frame.
  // seconds: the frame's time, at which a timeline is read. Never throws.
  void update(double seconds, const uint32_t *in, uint32_t *out);

private:
  // Preset and set list parsed into one list of assignments, or the reason they cannot be.
  struct Look {
    uint64_t generation = 0;
    // With a timeline, the values at each frame's time come first, then these.
    std::shared_ptr<const presets::Timeline> timeline;
    Assignments assignments;
    double strength = 1; // the graded frame blended over the original
    std::string problem; // empty when the look can be rendered
  };
  // A host with the values of one look applied, and its scratch rows.
  struct RenderSlot {
    std::unique_ptr<hostkit::Host> host;
    uint64_t appliedGeneration = 0;
    // The look's red and blue curves exchanged, for frames rendered as they come (see
    // RedBlueCurves).
    bool curvesExchanged = false;
    std::vector<uint8_t> bgra;
  };
  // One frame cut into bands of rows.
  struct FrameJob {
    const LoadedEffect *effect;
    const Look *look;
    bool curvesExchanged; // the RGBA rows go to the effect as they are, else swapped
    const uint32_t *in;
    uint32_t *out;
    uint32_t rowsPerBand;
    size_t bandCount;
    // In place only: a copy of the whole input (swapped unless curvesExchanged), and which
    // bands it holds, so that a failure can restore the frame.
    uint8_t *inputCopy = nullptr;
    std::vector<char> copied;
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::string failure; // the first band's failure
  };

  std::shared_ptr<const Look> currentLook();
  std::shared_ptr<const Look> resolveLook(uint64_t generation) const;
  std::shared_ptr<const Look> lookAt(const Look &look, double seconds);
  // The time of this frame on a timeline: the host's, or where the host gives none, the
  // frames counted so far at the timeline's rate; nullopt when neither can be had.
  std::optional<double> timelineSeconds(const presets::Timeline &timeline, double hostSeconds);
  void blendWithOriginal(const std::vector<uint32_t> &original, uint32_t *out,
                         double strength) const;
  std::unique_ptr<RenderSlot> takeSlot();
  void returnSlot(std::unique_ptr<RenderSlot> slot);
  void applyLook(const LoadedEffect &effect, const Look &look, RenderSlot &slot) const;
  uint32_t rowsPerBand(bool rowsAreIndependent) const;
  void render(const Look &look, const uint32_t *in, uint32_t *out);
  void renderBands(FrameJob &job, BandQueue &queue);
  std::string renderBand(FrameJob &job, size_t band, RenderSlot &slot) const;
  void passThrough(const uint32_t *in, uint32_t *out) const;

  const uint32_t width_;
  const uint32_t height_;

  mutable std::mutex mutex_; // guards everything below
  std::string texts_[kParameterCount];
  std::array<double, kNumericParameters.size()> numbers_ = [] {
    std::array<double, kNumericParameters.size()> defaults{};
    for (size_t i = 0; i < defaults.size(); ++i)
      defaults[i] = kNumericParameters[i].defaultValue;
    return defaults;
  }();
  bool lookIsStale_ = true;
  uint64_t generation_ = 0;
  uint64_t framesSeen_ = 0; // frames handed to update, counted for hosts that give no times
  std::shared_ptr<const LoadedEffect> effect_;
  std::shared_ptr<const Look> look_;
  std::vector<std::unique_ptr<RenderSlot>> idleSlots_;

  // Shared with the process's other instances of the same thread count; last, so that when this
  // is its last holder its threads stop before anything they use goes.
  std::shared_ptr<BandPool> pool_;
};

} // namespace frei0r_adapter
