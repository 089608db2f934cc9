/*
 * Settles the thread count from the environment, or from the available processors capped at
 * kMaximumThreads when the variable gives no usable number.
 */
#include "adapters/frei0r/ThreadCount.h"


#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "adapters/frei0r/ProblemReport.h"
#include "common/AvailableProcessors.h"

namespace frei0r_adapter {

unsigned configuredThreadCount() {
  const unsigned automatic = std::min(common::availableProcessors(), kMaximumThreads);
  const char *text = std::getenv("RGBCURVES_THREADS");
  if (text == nullptr || *text == '\0')
    return automatic;
  unsigned value = 0;
  const char *end = text + std::strlen(text);
  // from_chars takes no leading blank or plus sign and reports overflow as an error. It stops at
  // the first non-digit, so for "8x" stop falls short of end and the text is refused.
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error == std::errc() && stop == end && value >= 1 && value <= kMaximumThreads)
    return value;
  std::string shown(text, std::min<size_t>(size_t(end - text), 40));
  // A line break or other control character would break up the one-line notice, so it is shown as
  // a question mark.
  for (char &c : shown)
    if (c < 0x20 || c == 0x7f)
      c = '?';
  reportNoticeOnce("RGBCURVES_THREADS='" + shown + "' is not a whole number from 1 to " +
                   std::to_string(kMaximumThreads) + "; rendering with " +
                   std::to_string(automatic) + " threads");
  return automatic;
}

} // namespace frei0r_adapter
