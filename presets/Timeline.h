// Looks that change over time: keyframes, each a look at a time (in seconds) or at a frame,
// and the interpolation that leads from one to the next. docs/timelines.md describes the
// file; valuesAt gives every parameter's value at a moment.
#pragma once

#include <string>
#include <vector>

#include "presets/Presets.h"

namespace presets {

enum class Interpolation { Hold, Linear, Smooth };

class Timeline {
public:
  struct Keyframe {
    double position = 0; // seconds, or a frame number when the timeline counts frames
    Interpolation interpolation = Interpolation::Linear; // into the next keyframe
    std::vector<double> values; // one per parameter, in the order of the parameter list
  };

  // Keyframes in increasing position, at least one; values as the effect's defaults with
  // the keyframe's look applied. frameRate 0: none given.
  Timeline(std::string origin, const Parameters &params, std::vector<Keyframe> keyframes,
           bool countsFrames, double frameRate);

  // Every parameter that carries a value, at a presentation time in seconds. A timeline
  // that counts frames converts with its own frameRate, else with the one given (the
  // video's; 0 when unknown, which such a timeline refuses with Error).
  std::vector<Assignment> valuesAt(double seconds, double videoFrameRate = 0) const;

  const std::vector<Keyframe> &keyframes() const { return keyframes_; }
  bool countsFrames() const { return countsFrames_; }
  double frameRate() const { return frameRate_; } // 0 when the file gives none
  const std::string &origin() const { return origin_; }

private:
  struct Slot {
    int index = 0;             // the parameter's index
    bool hasValue = false;     // group starts and ends carry none
    bool interpolates = false; // sliders; popups and checkboxes hold
    int curve = -1;            // a curve point's curve, else -1
  };

  std::vector<double> blend(const Keyframe &from, const Keyframe &to, double weight) const;

  std::string origin_;
  std::vector<Slot> slots_; // parallel to Keyframe::values
  std::vector<Keyframe> keyframes_;
  bool countsFrames_ = false;
  double frameRate_ = 0;
};

// Reads a timeline file (through readLookFile); looks given by path are found relative to
// the file's folder, looks given by name (warm-skin) in lookFolders (see LookLibrary.h).
// Throws Error naming the file, the keyframe and what was wrong.
Timeline readTimelineFile(const std::string &path, const Parameters &params,
                          const std::vector<std::string> &lookFolders = {});
// The same from text already read; baseFolder resolves relative look paths.
Timeline readTimeline(const std::string &text, const std::string &origin,
                      const std::string &baseFolder, const Parameters &params,
                      const std::vector<std::string> &lookFolders = {});
// True when bytes hold a JSON object with a "keyframes" key: a timeline rather than a preset.
bool isTimelineText(const std::vector<uint8_t> &bytes);

} // namespace presets
