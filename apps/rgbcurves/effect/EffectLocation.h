// Where rgbcurves finds the effect library: --effect PATH, else $RGBCURVES_EFFECT, else
// ../lib/HXFilterRGBCurves.so beside the executable's directory (the build tree and an
// installed prefix both lay it out so).
#pragma once

#include <memory>
#include <string>

#include "hostkit/Host.h"

namespace rgbcurves {

std::string locateEffect(const std::string &optionPath);

// The effect loaded from there; a library that is missing or is no effect is reported with
// how to name the right one.
std::shared_ptr<hostkit::EffectLibrary> loadEffect(const std::string &optionPath);

} // namespace rgbcurves
