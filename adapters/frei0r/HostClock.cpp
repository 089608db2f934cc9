/*
 * Finds the file that holds the calling code and picks the time unit by its name; an unknown
 * caller counts as giving seconds.
 */
#include "adapters/frei0r/HostClock.h"

#include <dlfcn.h>

#include <string>

namespace frei0r_adapter {

double secondsPerHostTimeUnit(const void *caller) {
  Dl_info info{};
  if (caller == nullptr || dladdr(caller, &info) == 0 || info.dli_fname == nullptr)
    return 1;
  std::string file = info.dli_fname;
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  file = file.substr(file.find_last_of('/') + 1);
  const bool ffmpeg = file.starts_with("libavfilter") || file.starts_with("ffmpeg");
  return ffmpeg ? 0.001 : 1;
}

} // namespace frei0r_adapter
