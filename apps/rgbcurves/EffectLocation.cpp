/*
 * Resolves the path of the effect library and returns the first source that is given, without
 * checking that a file exists there.
 */
#include "apps/rgbcurves/EffectLocation.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace rgbcurves {

std::string locateEffect(const std::string &optionPath) {
  if (!optionPath.empty())
    return optionPath;
  // A variable set to an empty text counts as unset.
  if (const char *fromEnvironment = std::getenv("RGBCURVES_EFFECT");
      fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw std::runtime_error("cannot find the effect: /proc/self/exe is unreadable (" +
                             error.message() + "); give --effect PATH or set RGBCURVES_EFFECT");
  // Two parents up: /opt/demo/bin/rgbcurves gives /opt/demo/lib/HXFilterRGBCurves.so.
  return (executable.parent_path().parent_path() / "lib" / "HXFilterRGBCurves.so").string();
}

} // namespace rgbcurves
