#include "adapters/frei0r/LoadedEffect.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "adapters/shared/PluginFiles.h"
#include "hostkit/EffectLocation.h"

namespace frei0r_adapter {

namespace {

void requireSuccess(int32_t result, const char *command, const std::string &path) {
  if (result != 0)
    throw hostkit::Error("the effect '" + path + "' answered " + command + " with result " +
                         std::to_string(result) + " (expected 0)");
}

int indexOf(const hostkit::Host &host, const char *symbol) {
  const hostkit::ParameterInfo *parameter = host.findParameter(symbol);
  return parameter ? parameter->index : 0;
}

// The split view's layout value that divides the frame into columns.
constexpr double kVerticalSplitLayout = 2;

} // namespace

LoadedEffect::LoadedEffect(const std::string &path)
    : library_(hostkit::EffectLibrary::load(path)), prototype_(newHost()),
      softenIndex_(indexOf(*prototype_, "SOFTEN")),
      showSplitViewIndex_(indexOf(*prototype_, "SHOW_SPLIT_VIEW")),
      splitViewLayoutIndex_(indexOf(*prototype_, "SPLIT_VIEW_LAYOUT")),
      redBlueCurves_(prototype_->parameters()) {}

bool LoadedEffect::rowsAreIndependent(const hostkit::Host &host) const {
  if (softenIndex_ == 0 || showSplitViewIndex_ == 0 || splitViewLayoutIndex_ == 0)
    return false;
  // Any Soften but an exact 0, not a number included, runs the blur.
  if (!(host.value(softenIndex_) == 0.0))
    return false;
  return host.value(showSplitViewIndex_) == 0.0 ||
         host.value(splitViewLayoutIndex_) == kVerticalSplitLayout;
}

std::unique_ptr<hostkit::Host> LoadedEffect::newHost() const {
  auto host = std::make_unique<hostkit::Host>(library_);
  requireSuccess(host->startUp(), "StartUp", library_->path());
  requireSuccess(host->defineParameters(), "DefineParameters", library_->path());
  host->clearCalls();
  return host;
}

std::shared_ptr<const Assignments> LoadedEffect::presetAssignments(const std::string &path) const {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    throw presets::Error("cannot read the preset file '" + path + "': " + std::strerror(errno));
  const int64_t modified = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  const int64_t size = status.st_size;

  std::lock_guard lock(presetMutex_);
  if (auto found = presets_.find(path); found != presets_.end() &&
                                        found->second.modifiedNanoseconds == modified &&
                                        found->second.size == size)
    return found->second.assignments;
  auto assignments =
      std::make_shared<const Assignments>(presets::readPresetFile(path, parameters()));
  presets_[path] = CachedPreset{modified, size, assignments};
  return assignments;
}

namespace {

// Any object inside this plug-in: the loader names the file that holds it (links resolved,
// so a link to the plug-in in a host's folder finds the installed effect).
const char kLocationMarker = 0;

// As installed, the effect sits in the library folder CMake related to the plug-in's; in the
// build tree, one folder above it (lib/frei0r-1/rgbcurves.so finds lib/).
std::string effectLibraryPath() {
  return plugin_files::effectLibraryPath(hostkit::fileHolding(&kLocationMarker),
                                         RGBCURVES_EFFECT_FROM_PLUGIN);
}

} // namespace

namespace {

struct SharedEffectSlot {
  std::mutex mutex;
  std::shared_ptr<const LoadedEffect> effect;
  std::optional<std::string> failure;
};

SharedEffectSlot &sharedEffectSlot() {
  static SharedEffectSlot slot;
  return slot;
}

} // namespace

std::shared_ptr<const LoadedEffect> sharedEffect() {
  SharedEffectSlot &slot = sharedEffectSlot();
  std::lock_guard lock(slot.mutex);
  if (slot.effect)
    return slot.effect;
  if (slot.failure)
    throw hostkit::Error(*slot.failure);
  const std::string path = effectLibraryPath();
  try {
    slot.effect = std::make_shared<const LoadedEffect>(path);
  } catch (const std::exception &error) {
    slot.failure = "cannot load the effect '" + path + "' (" + error.what() +
                   "); set RGBCURVES_EFFECT to the path of HXFilterRGBCurves.so";
    throw hostkit::Error(*slot.failure);
  }
  return slot.effect;
}

void releaseSharedEffect() {
  SharedEffectSlot &slot = sharedEffectSlot();
  std::lock_guard lock(slot.mutex);
  slot.effect.reset();
  slot.failure.reset();
}

} // namespace frei0r_adapter
