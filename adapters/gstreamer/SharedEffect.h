// The effect library as the GStreamer plug-in's process shares it: loaded once, when the
// element's class is made, with the parameter list it defines. Every element renders with a
// host of its own.
#pragma once

#include <memory>
#include <string>

#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace gstreamer_adapter {

class SharedEffect {
public:
  // The process's effect; a load that failed is not retried, and failure() says why.
  static const SharedEffect &get();

  bool loaded() const { return library_ != nullptr; }
  const std::string &failure() const { return failure_; }
  // Empty when the effect did not load.
  const presets::Parameters &parameters() const { return parameters_; }

  // Started, parameters defined, every value at its default; throws hostkit::Error when the
  // effect did not load or refuses either command.
  std::unique_ptr<hostkit::Host> newHost() const;

private:
  SharedEffect();
  std::shared_ptr<hostkit::EffectLibrary> library_;
  presets::Parameters parameters_;
  std::string failure_;
};

// The user's RGBCURVES_LOOKS folders, then the shipped looks of the prefix (or build tree)
// the plug-in is in.
std::vector<std::string> lookFolders();

} // namespace gstreamer_adapter
