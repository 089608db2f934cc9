#include "adapters/frei0r/LookFolders.h"

#include <dlfcn.h>

#include <filesystem>

#include "presets/LookLibrary.h"

namespace frei0r_adapter {
namespace {
// Any object inside this plug-in: dladdr names the file that holds it.
const char kLocationMarker = 0;
} // namespace

std::vector<std::string> lookFolders() {
  std::vector<std::string> installed;
  Dl_info info{};
  if (dladdr(&kLocationMarker, &info) != 0 && info.dli_fname != nullptr) {
    std::error_code error;
    auto folder = std::filesystem::canonical(info.dli_fname, error).parent_path();
    if (!error) {
      // As installed (the relative path CMake worked out from the install folders), and as
      // in the build tree (lib/frei0r-1 beside share/).
      installed.push_back((folder / RGBCURVES_LOOKS_FROM_PLUGIN).lexically_normal().string());
      installed.push_back((folder / "../../share/rgbcurves/looks").lexically_normal().string());
    }
  }
  return presets::lookFolders(installed);
}

} // namespace frei0r_adapter
