/*
 * Turns the --effect value into a loaded library: loadEffect asks locateEffect for the path, and
 * each adds to the host kit's error how to name the library.
 */
#include "apps/rgbcurves/effect/EffectLocation.h"

#include <stdexcept>

#include "hostkit/EffectLocation.h"

namespace rgbcurves {

std::string locateEffect(const std::string &optionPath) {
  if (!optionPath.empty())
    return optionPath;
  try {
    // Two steps up from the executable, then lib: /opt/x/bin/rgbcurves gives /opt/x/lib.
    return hostkit::locateEffect("", hostkit::executablePath().parent_path().parent_path() / "lib");
  } catch (const std::exception &e) {
    throw std::runtime_error(std::string(e.what()) +
                             "; give --effect PATH or set RGBCURVES_EFFECT");
  }
}

std::shared_ptr<hostkit::EffectLibrary> loadEffect(const std::string &optionPath) {
  const std::string path = locateEffect(optionPath);
  try {
    return hostkit::EffectLibrary::load(path);
  } catch (const std::exception &e) {
    throw std::runtime_error(std::string(e.what()) +
                             " (give the effect with --effect PATH or RGBCURVES_EFFECT=PATH)");
  }
}

} // namespace rgbcurves
