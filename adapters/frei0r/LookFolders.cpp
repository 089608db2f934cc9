#include "adapters/frei0r/LookFolders.h"

#include "adapters/shared/PluginFiles.h"
#include "hostkit/EffectLocation.h"

namespace frei0r_adapter {
namespace {
// Any object inside this plug-in: the loader names the file that holds it.
const char kLookFoldersMarker = 0;
} // namespace

std::vector<std::string> lookFolders() {
  return plugin_files::lookFolders(hostkit::fileHolding(&kLookFoldersMarker),
                                   RGBCURVES_LOOKS_FROM_PLUGIN);
}

} // namespace frei0r_adapter
