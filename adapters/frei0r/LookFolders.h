// Where the plug-in finds looks by name: the user's RGBCURVES_LOOKS folders, then the shipped
// looks in share/rgbcurves/looks of the prefix the plug-in is installed in (or of the build
// tree it was built in).
#pragma once

#include <string>
#include <vector>

namespace frei0r_adapter {

std::vector<std::string> lookFolders();

} // namespace frei0r_adapter
