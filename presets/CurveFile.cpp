// .acv curve files: big-endian 16-bit words: a version, the number of curves, then per curve
// its point count and that many (output, input) pairs on 0..255. The first four curves are
// master, red, green and blue; any further ones are ignored.
#include <string>

#include "presets/Presets.h"

namespace presets {

std::vector<Assignment> readCurveFile(const std::vector<uint8_t> &bytes, const std::string &origin,
                                      const Parameters &params) {
  size_t offset = 0;
  auto word = [&](const char *what) -> int {
    if (offset + 2 > bytes.size())
      throw Error(origin + ": not a valid .acv curve file: it ends at byte " +
                  std::to_string(bytes.size()) + " where " + what + " was expected");
    const int value = (bytes[offset] << 8) | bytes[offset + 1];
    offset += 2;
    return value;
  };
  word("the version");
  const int curveCount = word("the number of curves");
  if (curveCount == 0)
    throw Error(origin + ": not a valid .acv curve file: it holds no curves");
  std::vector<Assignment> assignments;
  for (int c = 0; c < curveCount && c < kCurveCount; ++c) {
    const std::string curveName = std::string(kCurveNames[size_t(c)]) + " curve";
    const int pointCount = word(("the point count of the " + curveName).c_str());
    if (pointCount > kPointsPerCurve)
      throw Error(origin + ": the " + curveName + " has " + std::to_string(pointCount) +
                  " points: at most " + std::to_string(kPointsPerCurve) + " are allowed");
    std::vector<CurvePoint> points(static_cast<size_t>(pointCount));
    for (auto &point : points) {
      point.y = word(("a point of the " + curveName).c_str());
      point.x = word(("a point of the " + curveName).c_str());
    }
    const auto curve = assignCurve(Curve(c), points, params, origin);
    assignments.insert(assignments.end(), curve.begin(), curve.end());
  }
  return assignments;
}

} // namespace presets

namespace presets {

std::vector<uint8_t> writeCurveFile(const std::array<std::vector<CurvePoint>, 4> &curves) {
  std::vector<uint8_t> bytes;
  auto word = [&](int value) {
    bytes.push_back(uint8_t(value >> 8));
    bytes.push_back(uint8_t(value & 0xFF));
  };
  word(4); // the version the format's writers use
  word(kCurveCount);
  for (const auto &points : curves) {
    word(int(points.size()));
    for (const CurvePoint &p : points) {
      word(int(p.y)); // output first, then input
      word(int(p.x));
    }
  }
  return bytes;
}

} // namespace presets
