#include "adapters/frei0r/ProblemReport.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace frei0r_adapter {

void reportNoticeOnce(const std::string &notice) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard lock(mutex);
  if (!reported.insert(notice).second)
    return;
  // One write per line, so lines from several threads do not interleave.
  const std::string line = "rgbcurves (frei0r): " + notice + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void reportProblemOnce(const std::string &problem) {
  reportNoticeOnce(problem + "; frames pass through unchanged");
}

} // namespace frei0r_adapter
