/*
 * Chooses the path of the effect library and finds the files a default directory can be derived
 * from. The choice is by precedence alone: no step checks that the file exists.
 */
#include "hostkit/EffectLocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace hostkit {

namespace fs = std::filesystem;

std::string locateEffect(const std::string &given, const fs::path &defaultDirectory) {
  if (!given.empty())
    return given;
  if (const char *configured = std::getenv(kEffectVariable); configured && *configured)
    return configured;
  return (defaultDirectory / kEffectFileName).string();
}

fs::path executablePath() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error)
    throw std::runtime_error("cannot find the effect: /proc/self/exe is unreadable (" +
                             error.message() + ")");
  return executable;
}

fs::path fileHolding(const void *address) {
  Dl_info info{};
  // dladdr signals failure by 0, unlike most calls of its family.
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || !*info.dli_fname)
    return {};
  std::error_code error;
  fs::path file = fs::canonical(info.dli_fname, error);
  // canonical fails when the file cannot be resolved; an absolute path is the next best answer.
  if (error)
    file = fs::absolute(info.dli_fname, error);
  return file;
}

} // namespace hostkit
