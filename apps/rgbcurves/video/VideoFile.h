// Videos through FFmpeg's libraries: every frame decoded, graded and encoded again in the
// input's order, by an encoder that fits the container and the source; the other streams
// copied untouched where the container holds them; the finished file checked before it
// replaces anything.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/rgbcurves/batch/MemoryBudget.h"
#include "apps/rgbcurves/pictures/PixelLimit.h"
#include "apps/rgbcurves/video/EncoderChoice.h"
#include "apps/rgbcurves/video/TimeRange.h"
#include "hostkit/Host.h"
#include "presets/Presets.h"
#include "presets/Timeline.h"

namespace rgbcurves {

struct VideoJob {
  std::string input;
  std::string output;
  std::shared_ptr<hostkit::EffectLibrary> library;
  std::vector<presets::Assignment> look;
  PixelFormatCode format = 0;            // 0: "bgra" for 8-bit sources, "Bgra" for deeper ones
  int threads = 1;                       // frames graded at once, each by its own effect instance
  int64_t maxPixels = kDefaultMaxPixels; // larger frames are refused before any is decoded
  MemoryBudget *memory = nullptr;        // when set, a share of it held while grading
  EncoderRequest encoding; // the encoder and its settings; defaults by container and source
  // When set, each frame takes the timeline's values at its presentation time (counted from
  // the stream's start), and look is applied over them.
  std::shared_ptr<const presets::Timeline> timeline;
  // The part of the video graded; the output's clock starts at range.from (a timeline still
  // reads the source's times).
  TimeRange range;
};

struct VideoResult {
  std::string container;            // the output container's name
  std::vector<std::string> leftOut; // source streams the container cannot hold
  std::vector<std::string> notes;   // what the written file could not keep, as clauses
};

// Writes job.output through a temporary file; throws with a one-line message on failure.
VideoResult gradeVideo(const VideoJob &job);

// True for files that grade as videos: a video container by libavformat's list of muxers, or
// a picture format holding more than one frame (an animated GIF).
bool isVideoPath(const std::string &path);

} // namespace rgbcurves
