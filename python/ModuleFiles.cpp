/*
 * Finds the effect and the looks relative to the binary that holds kLocationMarker, and keeps each
 * loaded library in a process-wide cache keyed by its resolved path.
 */
#include "python/ModuleFiles.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "hostkit/EffectLocation.h"
#include "presets/LookLibrary.h"
#include "python/Errors.h"

namespace rgbcurves::python {
namespace {

// Any object inside this module: the loader names the file that holds it.
const char kLocationMarker = 0;

std::filesystem::path moduleFolder() {
  return hostkit::fileHolding(&kLocationMarker).parent_path();
}

} // namespace

std::string effectPath(const std::string &given) {
  const std::filesystem::path folder = moduleFolder();
  std::filesystem::path directory = (folder / RGBCURVES_EFFECT_FROM_MODULE).lexically_normal();
  std::error_code error;
  // With an error_code, a failed query counts as absent instead of throwing, so the second place
  // is tried then too: from build/python, ../lib normalises to build/lib.
  if (!std::filesystem::exists(directory / hostkit::kEffectFileName, error))
    directory = (folder / "../lib").lexically_normal();
  return hostkit::locateEffect(given, directory);
}

std::shared_ptr<hostkit::EffectLibrary> loadEffect(const std::string &given) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<hostkit::EffectLibrary>> loaded;
  const std::string path = effectPath(given);
  // Held through the load itself, so of two threads asking for one path the second waits and then
  // finds the first's entry.
  const std::lock_guard lock(mutex);
  if (const auto found = loaded.find(path); found != loaded.end())
    return found->second;
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw MissingFile(path + ": no such effect library (give effect=PATH or set " +
                      hostkit::kEffectVariable + ")");
  std::shared_ptr<hostkit::EffectLibrary> library;
  try {
    library = hostkit::EffectLibrary::load(path);
  } catch (const hostkit::Error &e) {
    throw FileFailure(e.what());
  }
  // Reached only after a successful load, so a failure leaves no entry and a later call tries
  // again.
  loaded.emplace(path, library);
  return library;
}

std::vector<std::string> lookFolders() {
  const std::filesystem::path folder = moduleFolder();
  return presets::lookFolders({(folder / RGBCURVES_LOOKS_FROM_MODULE).lexically_normal().string(),
                               (folder / "../share/rgbcurves/looks").lexically_normal().string()});
}

} // namespace rgbcurves::python
