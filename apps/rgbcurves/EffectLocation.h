// Where the effect library is: --effect PATH, else $RGBCURVES_EFFECT, else
// ../lib/HXFilterRGBCurves.so beside the executable's directory (the build tree and an
// installed prefix both lay it out so).
#pragma once

#include <string>

namespace rgbcurves {

std::string locateEffect(const std::string &optionPath);

} // namespace rgbcurves
