// What the module finds beside itself: the effect library and the shipped looks, as
// installed (relative paths CMake worked out from the install folders) or as in the build
// tree (build/python beside build/lib and build/share).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostkit/Host.h"

namespace rgbcurves::python {

// given, else RGBCURVES_EFFECT, else the effect beside the module.
std::string effectPath(const std::string &given);

// The library at effectPath(given), loaded once per path for the life of the process. Throws
// MissingFile when there is no such file, FileFailure when it is no effect.
std::shared_ptr<hostkit::EffectLibrary> loadEffect(const std::string &given);

// RGBCURVES_LOOKS's folders, then the shipped looks'.
std::vector<std::string> lookFolders();

} // namespace rgbcurves::python
