#include "adapters/frei0r/EffectLocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace frei0r_adapter {

namespace {
// Any object inside this plug-in: dladdr names the file that holds it.
const char kLocationMarker = 0;
} // namespace

std::string effectLibraryPath() {
  if (const char *configured = std::getenv("RGBCURVES_EFFECT"); configured && *configured)
    return configured;

  Dl_info info{};
  if (dladdr(&kLocationMarker, &info) == 0 || info.dli_fname == nullptr)
    return "HXFilterRGBCurves.so";
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path self = fs::canonical(info.dli_fname, error);
  if (error)
    self = fs::absolute(info.dli_fname, error);
  return (self.parent_path().parent_path() / "HXFilterRGBCurves.so").string();
}

} // namespace frei0r_adapter
