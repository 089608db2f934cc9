// The four curves as the effect evaluates them: a ramp of greys rendered through the effect,
// once with the channel curves alone and once with the master curve alone, so the plot shows
// the effect's own arithmetic rather than a second implementation of it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/rgbcurves/pictures/Picture.h"
#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace rgbcurves {

struct CurveSamples {
  std::vector<float> inputs;                                   // 0..255, ascending
  std::array<std::vector<float>, presets::kCurveCount> values; // master, red, green, blue
  std::array<std::vector<presets::CurvePoint>, presets::kCurveCount> points; // as counted
};

CurveSamples sampleCurves(const std::shared_ptr<hostkit::EffectLibrary> &library,
                          const std::vector<presets::Assignment> &look);

// Per channel (luma for the master curve, then red, green, blue), counts in 256 bins of the
// 0..1 range; values outside it go to the end bins.
using Histograms = std::array<std::array<double, 256>, presets::kCurveCount>;
Histograms histogramsOf(const Picture &picture);

// Draws a 2x2 grid of panels with OpenImageIO's ImageBufAlgo and saves it to path as
// saveImage does (any image type OpenImageIO writes; 8-bit RGB).
void drawCurvePlot(const CurveSamples &curves, const std::optional<Histograms> &histograms,
                   const std::string &path);

} // namespace rgbcurves
