// Loading an effect library: its descriptor from the file first, then the code.
#include <dlfcn.h>

#include <cstdlib>

#include "hostkit/Host.h"

namespace hostkit {

std::shared_ptr<EffectLibrary> EffectLibrary::load(const std::string &path) {
  // The descriptor tells what the file is before any of its code runs.
  EffectDescriptor descriptor = readEffectDescriptor(path);
  std::string entryName =
      descriptor.entryPoint.empty() ? std::string(HX_EFFECT_ENTRY_POINT) : descriptor.entryPoint;

  // dlopen searches the library path for a name without a slash; the descriptor was read
  // from the file that the name means here, so load that same file.
  std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  void *handle = ::dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *reason = ::dlerror();
    throw Error(path + ": cannot load: " + (reason ? reason : "unknown reason"));
  }
  ::dlerror();
  void *symbol = ::dlsym(handle, entryName.c_str());
  if (symbol == nullptr) {
    // The loader's text lives only until its next call: keep a copy before closing.
    const char *reason = ::dlerror();
    std::string detail = reason != nullptr ? std::string(" (") + reason + ")" : std::string();
    ::dlclose(handle);
    throw Error(path + ": does not export the entry point \"" + entryName + "\"" + detail);
  }

  std::shared_ptr<EffectLibrary> library(new EffectLibrary);
  library->path_ = path;
  library->descriptor_ = std::move(descriptor);
  library->handle_ = handle;
  library->entryPoint_ = reinterpret_cast<EffectMainFunction>(symbol);
  return library;
}

std::shared_ptr<EffectLibrary> EffectLibrary::linked(const std::string &path,
                                                     EffectMainFunction entryPoint) {
  if (entryPoint == nullptr)
    throw Error(path + ": no entry point given for the linked effect");
  std::shared_ptr<EffectLibrary> library(new EffectLibrary);
  library->path_ = path;
  library->descriptor_ = readEffectDescriptor(path);
  library->entryPoint_ = entryPoint;
  return library;
}

EffectLibrary::~EffectLibrary() {
  // Under the sanitizers the code stays mapped, so that a leak report can still name the
  // function in the library that allocated.
  if (handle_ != nullptr && std::getenv("RGBCURVES_SANITIZED") == nullptr) {
    ::dlclose(handle_);
  }
}

} // namespace hostkit
