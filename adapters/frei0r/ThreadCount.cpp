#include "adapters/frei0r/ThreadCount.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "adapters/frei0r/ProblemReport.h"

namespace frei0r_adapter {

namespace {

// The processors of this process's affinity mask (taskset, cgroup cpusets), which may be
// fewer than the machine has.
unsigned availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned configuredThreadCount() {
  const unsigned automatic = std::min(availableProcessors(), kMaximumThreads);
  const char *text = std::getenv("RGBCURVES_THREADS");
  if (text == nullptr || *text == '\0')
    return automatic;
  unsigned value = 0;
  const char *end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error == std::errc() && stop == end && value >= 1 && value <= kMaximumThreads)
    return value;
  std::string shown(text, std::min<size_t>(size_t(end - text), 40));
  for (char &c : shown)
    if (c < 0x20 || c == 0x7f)
      c = '?';
  reportNoticeOnce("RGBCURVES_THREADS='" + shown + "' is not a whole number from 1 to " +
                   std::to_string(kMaximumThreads) + "; rendering with " +
                   std::to_string(automatic) + " threads");
  return automatic;
}

} // namespace frei0r_adapter
