// The processors this process may run on (its affinity mask: taskset, cgroup cpusets), which
// may be fewer than the machine has. Default thread counts start from this, so that a pinned
// run does not start a thread per processor of the machine on the few it has.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace common {

inline unsigned availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace common
