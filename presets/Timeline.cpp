/*
 * Turns timeline JSON into keyframes that each carry a full set of parameter values, and works out
 * the values between them for a given moment. The reader checks the document, resolves each look
 * to the effect's defaults plus its assignments, and hands the list to the Timeline constructor,
 * which sorts the parameters into slots. valuesAt converts a time to a keyframe position, finds
 * the keyframes around it and lets blend mix them. Defaults, slots and keyframe values share one
 * numbering, a parameter's place in the list, which differs from the parameter's own index.
 */
#include "presets/Timeline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "presets/JsonParsing.h"
#include "presets/LookLibrary.h"
#include "presets/TextHelpers.h"

namespace presets {
namespace {

// The one version accepted; a file that leaves out "version" is read as this one.
constexpr int kTimelineFormatVersion = 1;
// Each keyframe holds a value per parameter; the bound (a keyframe per frame for 27 minutes
// at 60 fps) keeps a file under the size cap from asking for gigabytes.
constexpr size_t kMaxKeyframes = 100000;

// Curves interpolate point by point only between looks with as many points on that curve;
// a point count is the effect's own: every slot up to the last one that is not (0, 0).
int pointCount(const std::vector<double> &values, const std::vector<int> &xSlot,
               const std::vector<int> &ySlot) {
  // xSlot[p] and ySlot[p] are places in values, not parameter indices. Both must hold
  // kPointsPerCurve entries, which blend makes sure of before it calls.
  std::array<CurvePoint, kPointsPerCurve> points{};
  for (int p = 0; p < kPointsPerCurve; ++p)
    points[size_t(p)] = {values[size_t(xSlot[size_t(p)])], values[size_t(ySlot[size_t(p)])]};
  return int(activePoints(points).size());
}

// Reads one document. The first failed check throws, so a Timeline is built only once every
// keyframe has been read and its look resolved.
class TimelineReader {
public:
  TimelineReader(const std::string &origin, const std::string &baseFolder, const Parameters &params,
                 const std::vector<std::string> &lookFolders)
      : origin_(origin), baseFolder_(baseFolder), params_(params), lookFolders_(lookFolders) {
    defaults_.resize(params_.size());
    // Assignments name a parameter by its index while keyframe values go by place in the list;
    // lookValues needs this map to get from one to the other.
    for (size_t i = 0; i < params_.size(); ++i) {
      defaults_[i] = params_[i].defaultValue;
      slotOfIndex_[params_[i].index] = i;
    }
  }

  Timeline read(const std::string &text) {
    const Json root = parseLookJson(text, origin_);
    if (!root.is_object())
      fail("expected a JSON object at the top, found " + std::string(root.type_name()));
    // Unknown keys are refused rather than skipped, so a misspelt "framerate" is reported instead
    // of leaving the timeline without its rate.
    for (const auto &[key, value] : root.items())
      if (key != "version" && key != "description" && key != "frameRate" && key != "keyframes")
        fail("\"" + text::shown(key) +
             "\": unknown key: expected version, description, frameRate or keyframes");
    if (root.contains("version") && (!root["version"].is_number_integer() ||
                                     root["version"].get<long long>() != kTimelineFormatVersion))
      fail("\"version\": expected " + std::to_string(kTimelineFormatVersion) + ", found " +
           shown(root["version"]));
    if (root.contains("description") && !root["description"].is_string())
      fail("\"description\": expected a string");
    // 0 stands for no rate given; valuesAt then falls back on the video's rate.
    double frameRate = 0;
    if (root.contains("frameRate")) {
      const Json &rate = root["frameRate"];
      if (!rate.is_number() || !(rate.get<double>() > 0) || !std::isfinite(rate.get<double>()))
        fail("\"frameRate\": expected a number of frames per second above 0, found " + shown(rate));
      frameRate = rate.get<double>();
    }
    if (!root.contains("keyframes"))
      fail("no \"keyframes\": expected an array of keyframes");
    const Json &list = root["keyframes"];
    // At least one keyframe is required because valuesAt takes front() and back() of the list
    // without asking whether it is empty.
    if (!list.is_array() || list.empty())
      fail("\"keyframes\": expected an array of at least one keyframe, found " + shown(list));
    // Checked before the first look is read, since every keyframe then allocates a value per
    // parameter.
    if (list.size() > kMaxKeyframes)
      fail("\"keyframes\": " + std::to_string(list.size()) + " keyframes, more than the " +
           std::to_string(kMaxKeyframes) + " a timeline may hold");

    std::vector<Timeline::Keyframe> keyframes;
    // Set by readKeyframe from the first keyframe and compared with each later one.
    bool countsFrames = false;
    for (size_t k = 0; k < list.size(); ++k) {
      Timeline::Keyframe keyframe = readKeyframe(list[k], k, countsFrames);
      // Positions must strictly increase: valuesAt searches them as a sorted list and divides by
      // the gap between neighbours, so two keyframes at 1.5 would give a division by zero.
      if (k > 0 && !(keyframe.position > keyframes.back().position))
        fail(where(k) + ": \"" + (countsFrames ? "frame" : "time") + "\" " +
             text::number(keyframe.position) + " does not come after the previous keyframe's " +
             text::number(keyframes.back().position));
      keyframes.push_back(std::move(keyframe));
    }
    return Timeline(origin_, params_, std::move(keyframes), countsFrames, frameRate);
  }

private:
  // Never returns, so the code after a failed check can rely on the condition it tested.
  [[noreturn]] void fail(const std::string &message) const {
    throw Error(origin_ + ": " + message);
  }
  static std::string where(size_t k) { return "keyframe " + std::to_string(k + 1); }
  // The replace handler substitutes invalid UTF-8; with the default one, dump would throw the JSON
  // library's own exception in place of the message being built.
  static std::string shown(const Json &value) {
    return text::shown(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  // k counts from 0. countsFrames is written here as well as read: keyframe 1 decides the unit and
  // the rest must agree with it.
  Timeline::Keyframe readKeyframe(const Json &entry, size_t k, bool &countsFrames) const {
    if (!entry.is_object())
      fail(where(k) + ": expected an object, found " + shown(entry));
    for (const auto &[key, value] : entry.items())
      if (key != "time" && key != "frame" && key != "look" && key != "interpolation")
        fail(where(k) + ": \"" + text::shown(key) +
             "\": unknown key: expected time or frame, look and interpolation");
    const bool hasTime = entry.contains("time");
    const bool hasFrame = entry.contains("frame");
    // Equal when both keys are there and when neither is; both cases are refused.
    if (hasTime == hasFrame)
      fail(where(k) + ": expected either \"time\" (seconds) or \"frame\" (a frame number)");
    if (k > 0 && hasFrame != countsFrames)
      fail(where(k) + ": \"" + (hasFrame ? "frame" : "time") + "\" where keyframe 1 gives \"" +
           (countsFrames ? "frame" : "time") +
           "\": a timeline counts in seconds or in frames, not both");
    countsFrames = hasFrame;

    Timeline::Keyframe keyframe;
    const Json &position = entry[hasFrame ? "frame" : "time"];
    // A frame must be written as an integer, so 12 passes and 12.0 does not, while a time may be
    // either. The !(x >= 0) form also refuses a NaN, which x < 0 would let through.
    if (hasFrame ? !position.is_number_integer() || position.get<long long>() < 0
                 : !position.is_number() || !(position.get<double>() >= 0) ||
                       !std::isfinite(position.get<double>()))
      fail(where(k) + ": \"" + (hasFrame ? "frame" : "time") + "\": expected " +
           (hasFrame ? "a whole frame number from 0" : "seconds from 0") + ", found " +
           shown(position));
    keyframe.position = position.get<double>();

    // Without the key the keyframe keeps its default, Linear.
    if (entry.contains("interpolation")) {
      const Json &mode = entry["interpolation"];
      const std::string name = mode.is_string() ? mode.get<std::string>() : "";
      if (name == "hold")
        keyframe.interpolation = Interpolation::Hold;
      else if (name == "linear")
        keyframe.interpolation = Interpolation::Linear;
      else if (name == "smooth")
        keyframe.interpolation = Interpolation::Smooth;
      else
        fail(where(k) + ": \"interpolation\": expected hold, linear or smooth, found " +
             shown(mode));
    }

    if (!entry.contains("look"))
      fail(where(k) + ": no \"look\": expected a preset path or an object of preset keys");
    keyframe.values = lookValues(entry["look"], k);
    return keyframe;
  }

  // The effect's defaults with the look applied, one value per parameter.
  std::vector<double> lookValues(const Json &look, size_t k) const {
    std::vector<Assignment> assignments;
    if (look.is_string()) {
      std::filesystem::path path(look.get<std::string>());
      if (path.empty())
        fail(where(k) + ": \"look\": expected a preset path, found \"\"");
      // A look name is searched for in the look folders, a relative path starts at baseFolder_,
      // and an absolute path is used as it stands.
      if (isLookName(path.string())) {
        // Caught only to put the origin and the keyframe's number in front of the message.
        try {
          path = findLook(path.string(), lookFolders_);
        } catch (const Error &e) {
          fail(where(k) + ": " + e.what());
        }
      } else if (path.is_relative())
        path = std::filesystem::path(baseFolder_) / path;
      assignments = readPresetFile(path.string(), params_);
    } else if (look.is_object()) {
      // The label passed as origin leads to the right entry, as in "a.json: keyframe 2 look".
      assignments = readParsedPreset(look, origin_ + ": " + where(k) + " look", params_);
    } else {
      fail(where(k) + ": \"look\": expected a preset path or an object of preset keys, found " +
           shown(look));
    }
    // Each look starts from the defaults, not from the keyframe before: a parameter it leaves out
    // goes back to its default. When a look assigns a parameter twice, the later value stands.
    std::vector<double> values = defaults_;
    for (const auto &assignment : assignments)
      values[slotOfIndex_.at(assignment.index)] = assignment.value;
    return values;
  }

  // References to the caller's arguments, so the reader must not outlive them; readTimeline uses
  // it within a single expression.
  const std::string &origin_;
  const std::string &baseFolder_;
  const Parameters &params_;
  const std::vector<std::string> &lookFolders_;
  std::vector<double> defaults_;      // one per parameter, in the list's order
  std::map<int, size_t> slotOfIndex_; // a parameter's index to its place in the list
};

} // namespace

// Classifies the parameters once, so that blend and valuesAt need no parameter list. What is
// needed of params is copied, and the Timeline keeps no reference to it.
Timeline::Timeline(std::string origin, const Parameters &params, std::vector<Keyframe> keyframes,
                   bool countsFrames, double frameRate)
    : origin_(std::move(origin)), keyframes_(std::move(keyframes)), countsFrames_(countsFrames),
      frameRate_(frameRate) {
  slots_.resize(params.size());
  std::map<int, int> curveOfIndex;
  // Both the X and the Y slider of a point lead to its curve; parameters not found here keep curve
  // -1.
  for (int c = 0; c < kCurveCount; ++c)
    for (int p = 0; p < kPointsPerCurve; ++p)
      for (const bool y : {false, true})
        curveOfIndex[curvePointIndex(Curve(c), p, y, params)] = c;
  for (size_t i = 0; i < params.size(); ++i) {
    slots_[i].index = params[i].index;
    slots_[i].hasValue = params[i].hasValue();
    slots_[i].interpolates = params[i].type == kParamTypeFloatSlider;
    if (const auto found = curveOfIndex.find(params[i].index); found != curveOfIndex.end())
      slots_[i].curve = found->second;
  }
}

// Starts from the earlier keyframe's values and moves only the slots that may interpolate. A popup
// going from 1 to 2 therefore stays at 1 until the next keyframe is reached.
std::vector<double> Timeline::blend(const Keyframe &from, const Keyframe &to, double weight) const {
  // Curves whose point counts differ hold the earlier look's points.
  std::array<bool, kCurveCount> curveMoves{};
  for (int c = 0; c < kCurveCount; ++c) {
    // Places in slots_ of the curve's sliders, by point number. They start as zeros and mean
    // something only once all of them have been found.
    std::vector<int> xSlot(kPointsPerCurve), ySlot(kPointsPerCurve);
    int found = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].curve != c)
        continue;
      // The parameter list orders a curve's sliders X1, Y1, X2, Y2...
      (found % 2 ? ySlot : xSlot)[size_t(found / 2)] = int(i);
      ++found;
    }
    // The && matters: pointCount runs only when every slider of the curve is present. A curve with
    // some missing is held.
    curveMoves[size_t(c)] = found == 2 * kPointsPerCurve && pointCount(from.values, xSlot, ySlot) ==
                                                                pointCount(to.values, xSlot, ySlot);
  }
  std::vector<double> values = from.values;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot &slot = slots_[i];
    if (!slot.interpolates || (slot.curve >= 0 && !curveMoves[size_t(slot.curve)]))
      continue;
    // With a = 0.2, b = 0.6 and weight 0.25 the mix is 0.15 + 0.15 = 0.3.
    const double a = from.values[i];
    const double b = to.values[i];
    // (1 - w) a + w b lands on a and b exactly at the ends; the clamp keeps rounding from
    // stepping past either (and so past the slider's range).
    const double mixed = (1 - weight) * a + weight * b;
    values[i] = std::clamp(mixed, std::min(a, b), std::max(a, b));
  }
  return values;
}

// Before the first keyframe its values hold, and from the last one on the last one's do.
std::vector<Assignment> Timeline::valuesAt(double seconds, double videoFrameRate) const {
  double position = seconds;
  if (countsFrames_) {
    // The timeline's own rate wins over the video's.
    const double rate = frameRate_ > 0 ? frameRate_ : videoFrameRate;
    if (!(rate > 0))
      throw Error(origin_ + ": its keyframes count frames and the frame rate is unknown here: "
                            "give \"frameRate\" in the timeline");
    position = seconds * rate;
    // A frame's time times the rate gives its number up to rounding.
    if (std::abs(position - std::round(position)) < 1e-6)
      position = std::round(position);
  }
  std::vector<double> values;
  // Finds the first keyframe strictly after position. A position exactly on a keyframe thus makes
  // that keyframe the start of the span, with weight 0.
  const auto next =
      std::upper_bound(keyframes_.begin(), keyframes_.end(), position,
                       [](double p, const Keyframe &keyframe) { return p < keyframe.position; });
  if (next == keyframes_.begin()) {
    values = keyframes_.front().values;
  } else if (next == keyframes_.end()) {
    values = keyframes_.back().values;
  } else {
    const Keyframe &from = *(next - 1);
    // Between keyframes at 2 and 6, position 3 gives (3 - 2) / (6 - 2) = 0.25.
    double weight = (position - from.position) / (next->position - from.position);
    switch (from.interpolation) {
    case Interpolation::Hold:
      weight = 0;
      break;
    case Interpolation::Linear:
      break;
    case Interpolation::Smooth:
      // A weight of 0.25 becomes 0.0625 * 2.5 = 0.15625; 0, 0.5 and 1 stay as they are.
      weight = weight * weight * (3 - 2 * weight); // eases out of and into the keyframes
      break;
    }
    values = blend(from, *next, weight);
  }
  std::vector<Assignment> assignments;
  assignments.reserve(values.size());
  // Slots without a value keep their place in values, so that the numbering holds, and are dropped
  // only here.
  for (size_t i = 0; i < values.size(); ++i)
    if (slots_[i].hasValue)
      assignments.push_back({slots_[i].index, values[i]});
  return assignments;
}

// The result owns copies of the origin and the values and may outlive every argument.
Timeline readTimeline(const std::string &text, const std::string &origin,
                      const std::string &baseFolder, const Parameters &params,
                      const std::vector<std::string> &lookFolders) {
  return TimelineReader(origin, baseFolder, params, lookFolders).read(text);
}

Timeline readTimelineFile(const std::string &path, const Parameters &params,
                          const std::vector<std::string> &lookFolders) {
  const std::vector<uint8_t> bytes = readLookFile(path, "timeline file");
  // A bare file name has an empty parent path, for which "." stands in below; "looks/a.json" gives
  // "looks".
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return readTimeline(std::string(bytes.begin(), bytes.end()), path, folder.empty() ? "." : folder,
                      params, lookFolders);
}

// Looks only at the outer shape. A timeline with a faulty keyframe still counts as one, and its
// fault is reported when it is read; text that does not parse is simply not a timeline.
bool isTimelineText(const std::vector<uint8_t> &bytes) {
  try {
    const Json root = parseLookJson(std::string(bytes.begin(), bytes.end()), "");
    return root.is_object() && root.contains("keyframes");
  } catch (const Error &) {
    return false;
  }
}

} // namespace presets
