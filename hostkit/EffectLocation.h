// Where a host finds the effect library, the same way for every host of this project: the
// path it was given when there is one (a command-line option), else RGBCURVES_EFFECT when
// set and not empty, else HXFilterRGBCurves.so in the host's own default directory.
#pragma once

#include <filesystem>
#include <string>

namespace hostkit {

inline constexpr const char *kEffectFileName = "HXFilterRGBCurves.so";
inline constexpr const char *kEffectVariable = "RGBCURVES_EFFECT";

// defaultDirectory empty: the bare file name, for the dynamic loader's own search.
std::string locateEffect(const std::string &given, const std::filesystem::path &defaultDirectory);

// The running executable, symbolic links resolved; throws when /proc/self/exe is unreadable.
std::filesystem::path executablePath();

// The executable or shared object that holds address (a plug-in names itself this way),
// symbolic links resolved, so that a linked plug-in still finds its own effect; empty when
// the loader cannot say.
std::filesystem::path fileHolding(const void *address);

} // namespace hostkit
