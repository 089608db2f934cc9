// Where a plug-in of this project finds the effect library and the shipped looks: relative
// to its own file, as CMake related the install folders, or as laid out in the build tree
// (the plug-in in a folder of its own under lib/, the effect in lib/, the looks in
// share/rgbcurves/looks). Shared by every adapter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plugin_files {

// pluginFile: the plug-in's own file, links resolved (hostkit::fileHolding); effectFromPlugin:
// the effect's folder relative to the plug-in's. RGBCURVES_EFFECT, when set, wins.
std::string effectLibraryPath(const std::filesystem::path &pluginFile,
                              const std::string &effectFromPlugin);

// The user's RGBCURVES_LOOKS folders, then the installed looks (looksFromPlugin, relative to
// the plug-in's folder), then the build tree's.
std::vector<std::string> lookFolders(const std::filesystem::path &pluginFile,
                                     const std::string &looksFromPlugin);

} // namespace plugin_files
