/*
 * Grades frames with values gathered from three text properties and from single parameters set on
 * the element. The setters only store under the mutex; files are read in start, or in the first
 * render after a text has changed. Each render gets its merged list from valuesFor, which releases
 * the mutex before the host works, so a setter does not wait for a frame to be rendered.
 */
#include "adapters/gstreamer/FrameGrader.h"

#include "presets/LookLibrary.h"

namespace gstreamer_adapter {

namespace {

const char *const kTextNames[] = {"look", "preset", "timeline"};

} // namespace

void FrameGrader::setText(LookText which, const char *text) {
  std::lock_guard lock(mutex_);
  std::string &slot = texts_[int(which)];
  const std::string value = text ? text : "";
  // Setting the same text again leaves the look fresh, so its files are not read again at the next
  // frame.
  if (slot == value)
    return;
  slot = value;
  lookIsStale_ = true;
}

std::string FrameGrader::text(LookText which) const {
  std::lock_guard lock(mutex_);
  return texts_[int(which)];
}

// Needs no stale mark: valuesFor goes through setValues_ anew for each frame.
void FrameGrader::setValue(int index, double value) {
  std::lock_guard lock(mutex_);
  setValues_[index] = value;
}

double FrameGrader::value(int index) const {
  std::lock_guard lock(mutex_);
  if (const auto found = setValues_.find(index); found != setValues_.end())
    return found->second;
  for (const hostkit::ParameterInfo &parameter : SharedEffect::get().parameters())
    if (parameter.index == index)
      return parameter.defaultValue;
  return 0;
}

// Reads texts_, so the caller must hold mutex_. The preset's assignments are appended after the
// look's, so where both name a parameter the preset's comes later in the list.
FrameGrader::Look FrameGrader::resolveLook() const {
  const presets::Parameters &parameters = SharedEffect::get().parameters();
  Look look;
  for (const LookText which : {LookText::Look, LookText::Preset, LookText::Timeline}) {
    const std::string &text = texts_[int(which)];
    if (text.empty())
      continue;
    try {
      if (which == LookText::Timeline) {
        look.timeline = std::make_shared<const presets::Timeline>(
            presets::readTimelineFile(text, parameters, lookFolders()));
      } else {
        // A look is a name to be found in the look folders; a preset's text is used as the path
        // itself.
        const std::string path =
            which == LookText::Look ? presets::findLook(text, lookFolders()) : text;
        const auto items = presets::readPresetFile(path, parameters);
        look.assignments.insert(look.assignments.end(), items.begin(), items.end());
      }
    } catch (const std::exception &error) {
      throw presets::Error(std::string("property '") + kTextNames[int(which)] +
                           "': " + error.what());
    }
  }
  return look;
}

void FrameGrader::start() {
  // The effect first: without it no look can be read against its parameters.
  if (!host_)
    host_ = SharedEffect::get().newHost();
  std::lock_guard lock(mutex_);
  look_ = resolveLook();
  lookIsStale_ = false;
}

void FrameGrader::stop() {
  host_.reset();
}

std::vector<presets::Assignment> FrameGrader::valuesFor(const FrameTime &time) {
  std::lock_guard lock(mutex_);
  // When resolveLook throws, the flag stays set, so the next frame tries the files again.
  if (lookIsStale_) {
    look_ = resolveLook();
    lookIsStale_ = false;
  }
  std::vector<presets::Assignment> values;
  // The timeline gives every value; the look and preset go over it, as on the command line,
  // and what was set on the element goes last.
  if (look_.timeline) {
    if (!time.known)
      throw presets::Error("property 'timeline': a buffer came without a time, and a timeline "
                           "needs each frame's time");
    values = look_.timeline->valuesAt(time.seconds, time.frameRate);
  }
  values.insert(values.end(), look_.assignments.begin(), look_.assignments.end());
  // If the look gives index 5 the value 0.2 and the element was set to 0.7, the list holds both,
  // with 0.7 after 0.2.
  for (const auto &[index, value] : setValues_)
    values.push_back({index, value});
  return values;
}

void FrameGrader::render(const hostkit::Frame &input, const hostkit::Frame &output,
                         const FrameTime &time, HostRatio pixelAspect) {
  const std::vector<presets::Assignment> values = valuesFor(time);
  if (!host_)
    host_ = SharedEffect::get().newHost();
  // The host is kept from frame to frame, so without the reset a value from the last frame that
  // this frame's list leaves out would linger.
  host_->resetValues();
  presets::apply(values, *host_);
  // The element hands the effect whole frames at full resolution.
  host_->setRatios({1, 1}, {1, 1}, pixelAspect);
  const int32_t result = host_->render(input, output);
  if (result != 0)
    throw hostkit::Error("the effect answered RenderFrame with result " + std::to_string(result) +
                         " (expected 0)");
}

} // namespace gstreamer_adapter
