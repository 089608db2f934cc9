#include "apps/rgbcurves/video/TimeRange.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace rgbcurves {
namespace {

// Seconds to whole ticks: every part computes a bound the same way, so the part that ends at
// a time and the part that starts there agree on the frame between them.
int64_t toClock(double seconds, AVRational clock, AVRational frameRate) {
  constexpr double kLargest = 9.0e18; // beyond it, no stream's time: the bound is "never"
  if (seconds * clock.den / clock.num >= kLargest)
    return std::numeric_limits<int64_t>::max();
  if (frameRate.num > 0 && frameRate.den > 0) {
    // A bound a rounding error past a frame's time is that frame's.
    const double frames = std::ceil(seconds * frameRate.num / frameRate.den - 1e-6);
    if (frames * frameRate.den / frameRate.num * clock.den / clock.num >= kLargest)
      return std::numeric_limits<int64_t>::max();
    return av_rescale_q(int64_t(frames), av_inv_q(frameRate), clock);
  }
  return int64_t(std::round(seconds * clock.den / clock.num));
}

// A number of the form digits[.digits], nothing else (no sign, exponent or spaces).
bool readDecimal(const std::string &text, double &value) {
  if (text.empty() || text.front() == '.' || text.back() == '.')
    return false;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point)
      point = true;
    else if (c < '0' || c > '9')
      return false;
  }
  value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value);
}

} // namespace

int64_t TimeRange::fromTicks(AVRational clock, AVRational frameRate) const {
  return toClock(from, clock, frameRate);
}

int64_t TimeRange::toTicks(AVRational clock, AVRational frameRate) const {
  return to ? toClock(*to, clock, frameRate) : std::numeric_limits<int64_t>::max();
}

double parseTimePoint(const std::string &text, const std::string &option) {
  // Up to two "N:" fields before the seconds; minutes and seconds after one are below 60.
  double seconds = 0;
  std::size_t begin = 0;
  int fields = 0;
  bool good = true;
  for (std::size_t colon; good && (colon = text.find(':', begin)) != std::string::npos;
       begin = colon + 1) {
    double field = 0;
    const std::string part = text.substr(begin, colon - begin);
    good = ++fields <= 2 && part.find('.') == std::string::npos && readDecimal(part, field) &&
           (fields == 1 || field < 60);
    seconds = seconds * 60 + field;
  }
  double last = 0;
  good = good && readDecimal(text.substr(begin), last) && (fields == 0 || last < 60);
  if (!good)
    throw std::runtime_error(option + " " + text +
                             ": expected seconds (75.5) or a time (1:15.5 or 0:01:15.5)");
  return seconds * 60 + last;
}

} // namespace rgbcurves
