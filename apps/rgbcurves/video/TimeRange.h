// A part of a video by presentation time, for grading a long video in parts: a frame belongs
// to the part when from <= its time < to, times counted from the video stream's start, so
// parts that meet (0 to 60, 60 to 120) hold every frame exactly once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

namespace rgbcurves {

struct TimeRange {
  double from = 0;          // seconds
  std::optional<double> to; // seconds; none: to the end

  bool whole() const { return from == 0 && !to; }
  // The bounds in ticks of clock, counted from the stream's start; "to" is INT64_MAX when open.
  // At a constant frameRate a bound moves on to the next frame's time, so that a part starts
  // with its first frame and ends where the next part's first frame is; give {0, 1} for a
  // variable rate.
  int64_t fromTicks(AVRational clock, AVRational frameRate) const;
  int64_t toTicks(AVRational clock, AVRational frameRate) const;
};

// Seconds as "75.5" or as a time "1:15.5" or "0:01:15.5". Throws naming option when the text
// is neither or the time is negative.
double parseTimePoint(const std::string &text, const std::string &option);

} // namespace rgbcurves
