// Where the filter finds the effect library it hosts.
#pragma once

#include <string>

namespace frei0r_adapter {

// RGBCURVES_EFFECT when it is set and not empty; otherwise HXFilterRGBCurves.so in the folder
// above the one holding this plug-in (lib/frei0r-1/rgbcurves.so finds lib/), symbolic links
// resolved so that a linked plug-in still finds its own effect.
std::string effectLibraryPath();

} // namespace frei0r_adapter
