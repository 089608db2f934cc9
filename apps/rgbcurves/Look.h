// The look a command line asks for: --preset files and --set items, applied in the order
// they were given.
#pragma once

#include <string>
#include <vector>

#include "presets/Presets.h"

namespace rgbcurves {

struct LookItem {
  enum class Kind { Preset, Set } kind;
  std::string text; // a file path or a NAME=VALUE item
};

std::vector<presets::Assignment> buildLook(const std::vector<LookItem> &items,
                                           const presets::Parameters &params);

} // namespace rgbcurves
