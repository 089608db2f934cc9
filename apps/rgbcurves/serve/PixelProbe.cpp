#include "apps/rgbcurves/serve/PixelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "qualifier/ArcTangent.h"
#include "qualifier/QualifierFormulas.h"

namespace rgbcurves::serve {
namespace {

using nlohmann::json;
using presets::Curve;

// The pixel alone, in the float layout: the values the effect computes with.
std::array<float, 3> floatPixel(const Picture &source, int x, int y) {
  Picture one(1, 1, source.format);
  const int bytes = HX_BytesPerPixel(source.format);
  std::memcpy(one.pixels.data(), source.row(y) + std::size_t(x) * std::size_t(bytes),
              std::size_t(bytes));
  const Picture working = convertPicture(one, kPixelFormatBGRA_Float);
  const float *p = reinterpret_cast<const float *>(working.pixels.data());
  return {p[2], p[1], p[0]};
}

// The curve slots the look gives, so that the curves can be applied apart from the rest.
std::vector<presets::Assignment> curveSlots(const std::vector<Curve> &curves, Grader &grader) {
  std::vector<presets::Assignment> slots;
  for (const Curve c : curves)
    for (int n = 0; n < presets::kPointsPerCurve; ++n)
      for (bool y : {false, true}) {
        const int index = presets::curvePointIndex(c, n, y, grader.parameters());
        slots.push_back({index, grader.host().value(index)});
      }
  return slots;
}

// rgb through the curves of slots alone: every other value at its default, where the
// qualifier selects every pixel fully.
std::array<float, 3> throughCurves(Grader &grader, const std::vector<presets::Assignment> &slots,
                                   const std::array<float, 3> &rgb) {
  Picture one(1, 1, kPixelFormatBGRA_Float);
  float *p = reinterpret_cast<float *>(one.pixels.data());
  p[0] = rgb[2];
  p[1] = rgb[1];
  p[2] = rgb[0];
  p[3] = 1.0f;
  grader.setLook(slots);
  const Picture out = grader.grade(one, kPixelFormatBGRA_Float);
  const float *q = reinterpret_cast<const float *>(out.pixels.data());
  return {q[2], q[1], q[0]};
}

json channelJson(float value) {
  return {{"float", value}, {"8bit", std::clamp(int(std::lround(value * 255.0f)), 0, 255)}};
}

} // namespace

json probePixel(Grader &grader, const std::vector<presets::Assignment> &look, const Picture &source,
                int x, int y) {
  const std::array<float, 3> rgb = floatPixel(source, x, y);
  grader.setLook(look);
  const auto channelSlots = curveSlots({Curve::Red, Curve::Green, Curve::Blue}, grader);
  const auto masterSlots = curveSlots({Curve::Master}, grader);
  const std::array<float, 3> channels = throughCurves(grader, channelSlots, rgb);
  const std::array<float, 3> graded = throughCurves(grader, masterSlots, channels);

  json values = json::array();
  for (int c = 0; c < 3; ++c)
    values.push_back({{"input", channelJson(rgb[size_t(c)])},
                      {"channelCurve", channelJson(channels[size_t(c)])},
                      {"masterCurve", channelJson(graded[size_t(c)])}});

  // The qualifier's measures, by the effect's own formulas (its BT.601 weights and arc
  // tangent in single precision), for placing windows around the colour; the mask itself is
  // always the effect's.
  namespace formula = HXFilter::formula;
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float luma = formula::luma(r, g, b);
  const float cb = formula::blueDifference(r, g, b);
  const float cr = formula::redDifference(r, g, b);
  const float saturation =
      std::sqrt(formula::saturationSquared(cb, cr)) * formula::kSaturationScale;
  const auto plane = formula::huePlane(cb, cr);
  float angle = HXFilter::arcTangent(plane.y, plane.x);
  if (angle < 0.0f)
    angle += formula::kTwoPi;
  const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {{"x", x},
          {"y", y},
          {"channels", values}, // red, green, blue
          {"qualifier",
           {{"hue", unit(angle * formula::kTurnsPerRadian)},
            {"saturation", unit(saturation)},
            {"luma", unit(luma)}}}};
}

} // namespace rgbcurves::serve
