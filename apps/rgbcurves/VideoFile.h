// Videos through FFmpeg's libraries: every frame decoded, graded and encoded again in the
// input's order, the audio streams copied untouched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostkit/Host.h"
#include "presets/Presets.h"
#include "presets/Timeline.h"

namespace rgbcurves {

struct VideoJob {
  std::string input;
  std::string output;
  std::shared_ptr<hostkit::EffectLibrary> library;
  std::vector<presets::Assignment> look;
  PixelFormatCode format = 0; // 0: "bgra" for 8-bit sources, "Bgra" for deeper ones
  int threads = 1;            // frames graded at once, each by its own effect instance
  std::string encoder;        // empty: libx264 (H.264) when present
  // When set, each frame takes the timeline's values at its presentation time (counted from
  // the stream's start), and look is applied over them.
  std::shared_ptr<const presets::Timeline> timeline;
};

// Writes job.output through a temporary file; throws with a one-line message on failure.
void gradeVideo(const VideoJob &job);

// True for the extensions of video containers (.mp4, .mov, .mkv, .webm, .avi...).
bool isVideoPath(const std::string &path);

} // namespace rgbcurves
