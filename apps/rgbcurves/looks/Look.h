// The look a command line asks for: --preset files, --look names and --set items, applied
// in the order they were given.
#pragma once

#include <string>
#include <vector>

#include "presets/Presets.h"

namespace rgbcurves {

struct LookItem {
  enum class Kind { Preset, Set, Look } kind;
  std::string text; // a file path, a NAME=VALUE item, or a look's name or path
};

// Where the shipped looks are: share/rgbcurves/looks beside the program's bin folder, after
// the user's RGBCURVES_LOOKS folders.
std::vector<std::string> lookFolders();

std::vector<presets::Assignment> buildLook(const std::vector<LookItem> &items,
                                           const presets::Parameters &params);

} // namespace rgbcurves
