// The demo's built-in material: a sample picture made in code (a colour chart, grey and hue
// ramps, skin-like patches) and a look that warms the skin tones through the qualifier.
#pragma once

#include <string>

#include "apps/rgbcurves/pictures/Picture.h"

namespace rgbcurves {

Picture makeDemoSample(); // 768x432, "bgra"

// The built-in look, as a JSON preset (docs/presets.md).
extern const char *const kDemoLook;

} // namespace rgbcurves
