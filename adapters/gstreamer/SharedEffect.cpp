#include "adapters/gstreamer/SharedEffect.h"

#include "adapters/shared/PluginFiles.h"
#include "hostkit/EffectLocation.h"

namespace gstreamer_adapter {

namespace {

// Any object inside this plug-in: the loader names the file that holds it (links resolved,
// so a link in the user's plug-in folder finds the installed effect).
const char kLocationMarker = 0;

void requireSuccess(int32_t result, const char *command, const std::string &path) {
  if (result != 0)
    throw hostkit::Error("the effect '" + path + "' answered " + command + " with result " +
                         std::to_string(result) + " (expected 0)");
}

} // namespace

SharedEffect::SharedEffect() {
  const std::string path = plugin_files::effectLibraryPath(hostkit::fileHolding(&kLocationMarker),
                                                           RGBCURVES_EFFECT_FROM_PLUGIN);
  try {
    library_ = hostkit::EffectLibrary::load(path);
    parameters_ = newHost()->parameters();
  } catch (const std::exception &error) {
    library_.reset();
    parameters_.clear();
    failure_ = "cannot load the effect '" + path + "' (" + error.what() +
               "); set RGBCURVES_EFFECT to the path of " + hostkit::kEffectFileName;
  }
}

const SharedEffect &SharedEffect::get() {
  static const SharedEffect effect;
  return effect;
}

std::unique_ptr<hostkit::Host> SharedEffect::newHost() const {
  if (!library_)
    throw hostkit::Error(failure_);
  auto host = std::make_unique<hostkit::Host>(library_);
  requireSuccess(host->startUp(), "StartUp", library_->path());
  requireSuccess(host->defineParameters(), "DefineParameters", library_->path());
  host->clearCalls();
  host->setRecordCalls(false); // a long stream must not accumulate callbacks
  return host;
}

std::vector<std::string> lookFolders() {
  return plugin_files::lookFolders(hostkit::fileHolding(&kLocationMarker),
                                   RGBCURVES_LOOKS_FROM_PLUGIN);
}

} // namespace gstreamer_adapter
