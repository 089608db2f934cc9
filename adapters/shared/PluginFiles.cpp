/*
 * Turns the plug-in's own file path into candidate folders, testing for the effect's file but
 * listing the look folders untested, and leaves the final lookup to hostkit and presets.
 */
#include "adapters/shared/PluginFiles.h"

#include "hostkit/EffectLocation.h"
#include "presets/LookLibrary.h"

namespace plugin_files {

std::string effectLibraryPath(const std::filesystem::path &pluginFile,
                              const std::string &effectFromPlugin) {
  const std::filesystem::path folder = pluginFile.parent_path();
  std::filesystem::path installed = (folder / effectFromPlugin).lexically_normal();
  std::error_code error;
  // An error while testing counts as absent. For /b/lib/gst/p.so the fallback is /b/lib.
  if (!std::filesystem::exists(installed / hostkit::kEffectFileName, error))
    installed = folder.parent_path();
  return hostkit::locateEffect("", installed);
}

std::vector<std::string> lookFolders(const std::filesystem::path &pluginFile,
                                     const std::string &looksFromPlugin) {
  std::vector<std::string> installed;
  // Without a known plug-in file there is nothing to resolve against, so no installed folder is
  // offered.
  if (!pluginFile.empty()) {
    const std::filesystem::path folder = pluginFile.parent_path();
    installed.push_back((folder / looksFromPlugin).lexically_normal().string());
    installed.push_back((folder / "../../share/rgbcurves/looks").lexically_normal().string());
  }
  return presets::lookFolders(installed);
}

} // namespace plugin_files
