// Curves as lists of points, mapped onto the 16 point sliders of each channel.
#include <string>

#include "presets/Presets.h"
#include "presets/TextHelpers.h"

namespace presets {
using text::number;

// Finds the slider by its symbol rather than by computing an index: Curve::Red, point 2, y looks
// for "RED_POINT3_Y". The prefixes must stand in the order of the Curve values, which index them.
int curvePointIndex(Curve curve, int point, bool y, const Parameters &params) {
  static constexpr std::array<const char *, kCurveCount> kPrefixes = {"MASTER", "RED", "GREEN",
                                                                      "BLUE"};
  const std::string symbol =
      std::string(kPrefixes[int(curve)]) + "_POINT" + std::to_string(point + 1) + (y ? "_Y" : "_X");
  for (const auto &param : params)
    if (param.symbol == symbol)
      return param.index;
  throw Error("the effect defines no parameter " + symbol);
}

// Checks all points first, then writes X and Y for each of the 16 slots, 32 assignments in all.
// Slots past the given points get a default CurvePoint, so nothing of an earlier curve remains
// there.
std::vector<Assignment> assignCurve(Curve curve, const std::vector<CurvePoint> &points,
                                    const Parameters &params, const std::string &origin) {
  const std::string where = origin + ": " + kCurveNames[int(curve)] + " curve";
  if (points.size() > size_t(kPointsPerCurve))
    throw Error(where + " has " + std::to_string(points.size()) + " points: at most " +
                std::to_string(kPointsPerCurve) + " are allowed");
  for (size_t i = 0; i < points.size(); ++i) {
    const auto &p = points[i];
    const std::string which =
        where + ", point " + std::to_string(i + 1) + " (" + number(p.x) + ", " + number(p.y) + ")";
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(p.x >= 0 && p.x <= 255 && p.y >= 0 && p.y <= 255))
      throw Error(which + ": expected both coordinates from 0 to 255");
    // The effect leaves points out of order out of the smoothing rather than sorting them;
    // a preset says what it means instead.
    if (i > 0 && !(p.x > points[i - 1].x))
      throw Error(which + ": expected X greater than the previous point's " +
                  number(points[i - 1].x));
  }
  std::vector<Assignment> assignments;
  assignments.reserve(2 * kPointsPerCurve);
  for (int slot = 0; slot < kPointsPerCurve; ++slot) {
    const CurvePoint p = slot < int(points.size()) ? points[size_t(slot)] : CurvePoint{};
    assignments.push_back({curvePointIndex(curve, slot, false, params), p.x});
    assignments.push_back({curvePointIndex(curve, slot, true, params), p.y});
  }
  return assignments;
}

// Undoes the padding of assignCurve by dropping default slots from the end. A default slot before
// a used one stays, and sixteen default slots give an empty list.
std::vector<CurvePoint> activePoints(const std::array<CurvePoint, kPointsPerCurve> &slots) {
  size_t count = slots.size();
  while (count > 0 && slots[count - 1] == CurvePoint{})
    --count;
  return {slots.begin(), slots.begin() + std::ptrdiff_t(count)};
}

} // namespace presets
