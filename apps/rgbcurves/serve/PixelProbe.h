// What the picker shows of one pixel of the source at full resolution: its values, what each
// curve makes of them (rendered through the effect, as the curve plot samples the curves) and
// the qualifier's three measures, from which the page sets the windows around the colour.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/pictures/Picture.h"
#include "presets/Presets.h"

namespace rgbcurves::serve {

// x, y: inside source (the caller checks). The grader is left with an unspecified look.
nlohmann::json probePixel(Grader &grader, const std::vector<presets::Assignment> &look,
                          const Picture &source, int x, int y);

} // namespace rgbcurves::serve
