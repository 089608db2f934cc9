// Looks, as users write them: JSON presets, .acv curve files, GIMP Curves settings and
// NAME=VALUE items, turned into parameter values against the parameter list an effect defined
// (looks by name: LookLibrary.h; timelines: Timeline.h). Shared by every host program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostkit/Host.h"

namespace presets {

// Bad input: the message names the file or item, the value that was wrong and what was
// expected.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One parameter value, by index, in the units the host hands to the effect (sliders as
// doubles, popups 1-based, checkboxes 0/1).
struct Assignment {
  int index = 0;
  double value = 0;
  bool operator==(const Assignment &) const = default;
};

using Parameters = std::vector<hostkit::ParameterInfo>;

// The parameter a name means: a symbol (VIEW_MODE, matched regardless of case) or a bare
// identifier (a number, not an index). Throws Error for an unknown name.
const hostkit::ParameterInfo &findParameter(const std::string &name, const Parameters &params);

// The value a text means for a parameter: a number for sliders (inside the range), a choice
// text or number for popups, on/off, true/false or 1/0 for checkboxes. Throws Error naming
// the parameter and what it accepts; group starts and ends take no value.
Assignment parseValue(const hostkit::ParameterInfo &param, const std::string &text);
// A number given as such (a JSON number): range checked; popups take 1..count, checkboxes
// 0 or 1.
Assignment checkValue(const hostkit::ParameterInfo &param, double value);

// The bytes of a file a look reads (a preset, a curve file, a timeline): a regular file only
// (a FIFO, device, socket or directory is refused, and never waited on), of at most maxBytes.
// Throws Error naming the path, what the file was for ("preset file") and what was wrong.
inline constexpr std::size_t kMaxLookFileBytes = std::size_t(16) << 20;
std::vector<uint8_t> readLookFile(const std::string &path, const std::string &what,
                                  std::size_t maxBytes = kMaxLookFileBytes);

// Reads a JSON preset (.json), a binary curve file (.acv) or a GIMP Curves preset (.curves,
// .crv, .settings), chosen by the file's extension regardless of case; throws Error naming
// the file. What the reading had to approximate (a GIMP free-hand curve fitted to points)
// is added to notes, one line each, when notes is given.
std::vector<Assignment> readPresetFile(const std::string &path, const Parameters &params,
                                       std::vector<std::string> *notes = nullptr);
// The same from bytes already read; origin names them in messages.
std::vector<Assignment> readJsonPreset(const std::string &text, const std::string &origin,
                                       const Parameters &params);
std::vector<Assignment> readCurveFile(const std::vector<uint8_t> &bytes, const std::string &origin,
                                      const Parameters &params);
// GIMP's Curves settings text: value, red, green and blue curves become the master and
// channel curves (smooth curves by their points, free-hand ones fitted to at most 16
// points, the largest deviation added to notes); errors name the line.
std::vector<Assignment> readGimpCurves(const std::string &text, const std::string &origin,
                                       const Parameters &params,
                                       std::vector<std::string> *notes = nullptr);

// "NAME=VALUE" or "NAME:VALUE" (split at the first '=' or ':'); the value as parseValue.
// Out-of-range values throw Error naming the range.
Assignment parseSetItem(const std::string &item, const Parameters &params);
// Items separated by ';' (empty items skipped).
std::vector<Assignment> parseSetList(const std::string &list, const Parameters &params);

// Sets every value on the host, in order.
void apply(const std::vector<Assignment> &assignments, hostkit::Host &host);

// ---- The parameter list as text ----

// "checkbox", "popup", "slider", "groupStart" or "groupEnd" ("type<N>" for another type).
std::string parameterTypeName(int type);
// A JSON array of one object per parameter, in index order, as docs/parameters.md describes.
std::string parametersToJson(const Parameters &params);

// ---- Curves ----

enum class Curve { Master = 0, Red = 1, Green = 2, Blue = 3 };
inline constexpr int kCurveCount = 4;
inline constexpr int kPointsPerCurve = 16;
inline constexpr std::array<const char *, kCurveCount> kCurveNames = {"master", "red", "green",
                                                                      "blue"};

struct CurvePoint {
  double x = 0; // input, 0..255
  double y = 0; // output, 0..255
  bool operator==(const CurvePoint &) const = default;
};

// The 32 assignments that give a curve exactly these points: its points in order in the
// first slots, (0, 0) in the rest. Throws Error (prefixed with origin) for more than 16
// points, a coordinate outside 0..255 or X values that do not increase.
std::vector<Assignment> assignCurve(Curve curve, const std::vector<CurvePoint> &points,
                                    const Parameters &params, const std::string &origin);

// Indices of the X and Y sliders of point n (0-based) of a curve, looked up by symbol
// (MASTER_POINT1_X ...); throws Error when the list lacks them.
int curvePointIndex(Curve curve, int point, bool y, const Parameters &params);

// A curve's points as the effect counts them from its 16 slots: every slot up to the last
// one that is not (0, 0).
std::vector<CurvePoint> activePoints(const std::array<CurvePoint, kPointsPerCurve> &slots);

// The .acv bytes of curves (master, red, green, blue, each 2 to 16 points with whole
// coordinates on 0..255): the layout readCurveFile reads.
std::vector<uint8_t> writeCurveFile(const std::array<std::vector<CurvePoint>, 4> &curves);

} // namespace presets
