// What one rgbcurves element grades with: its look, preset and timeline, the parameter values
// set on it (by hand or by its controller), and the host that renders its frames.
//
// Properties are set from any thread while the streaming thread renders: the texts and values
// are guarded, and a frame takes a copy of the values it renders with.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/gstreamer/SharedEffect.h"
#include "presets/Timeline.h"

namespace gstreamer_adapter {

enum class LookText { Look = 0, Preset = 1, Timeline = 2 };

// A frame's place in the stream, for a timeline.
struct FrameTime {
  bool known = false;   // the buffer carried a time
  double seconds = 0;   // stream time
  double frameRate = 0; // of the caps; 0 when variable
};

class FrameGrader {
public:
  // The texts take effect at the next start or frame; a null text counts as empty.
  void setText(LookText which, const char *text);
  std::string text(LookText which) const;

  // A parameter set on the element wins over the look, preset and timeline from then on.
  void setValue(int index, double value);
  // The value set, else the parameter's default.
  double value(int index) const;

  // Starts a host of the effect and reads the look's files; throws an exception whose text
  // says what was wrong.
  void start();
  void stop();

  // Renders one frame (both in the effect's format); throws as start, or when the effect
  // refuses the frame.
  void render(const hostkit::Frame &input, const hostkit::Frame &output, const FrameTime &time,
              HostRatio pixelAspect);

private:
  struct Look {
    std::vector<presets::Assignment> assignments; // look, then preset
    std::shared_ptr<const presets::Timeline> timeline;
  };
  Look resolveLook() const;
  std::vector<presets::Assignment> valuesFor(const FrameTime &time);

  mutable std::mutex mutex_; // guards everything but host_
  std::string texts_[3];
  std::map<int, double> setValues_; // by index, applied in index order
  bool lookIsStale_ = true;
  Look look_;

  std::unique_ptr<hostkit::Host> host_; // the streaming thread's alone
};

} // namespace gstreamer_adapter
