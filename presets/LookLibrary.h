// Looks found by name: `warm-skin` is warm-skin.json in the first looks folder that holds
// it. The folders are the user's (RGBCURVES_LOOKS, ':'-separated) and then the ones the
// program passes (where the shipped looks are installed).
#pragma once

#include <string>
#include <vector>

namespace presets {

// True when text names a look rather than a file: no '/' and no extension.
bool isLookName(const std::string &text);

// The folders searched for names: those of RGBCURVES_LOOKS, then installed, in order.
std::vector<std::string> lookFolders(const std::vector<std::string> &installed);

// The file a look means: a path as given, or a name found in folders. A name is letters,
// digits, '-' and '_' only, so it cannot reach outside its folder. Throws Error for an
// unknown name, listing the names there are.
std::string findLook(const std::string &nameOrPath, const std::vector<std::string> &folders);

// The names in folders, sorted, each once.
std::vector<std::string> lookNames(const std::vector<std::string> &folders);

} // namespace presets
