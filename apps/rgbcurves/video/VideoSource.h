// A video file opened for reading: its container probed, its best video stream found and a
// decoder opened for it.
#pragma once

#include <cstdint>
#include <string>

#include "apps/rgbcurves/video/LibavObjects.h"

namespace rgbcurves {

struct VideoSource {
  InputPtr container;
  int videoIndex = -1;
  CodecPtr decoder;

  const AVStream &videoStream() const { return *container->streams[videoIndex]; }
};

// Throws a one-line message naming path when the file is missing, is no video, or its video
// cannot be decoded, and when a video stream's frames have more than maxPixels pixels: before
// any frame is decoded where the container states the size, else after the probe's first.
// The decoder takes threads threads; 0 leaves the count to libavcodec (every processor).
VideoSource openVideoSource(const std::string &path, int64_t maxPixels, int threads = 0);

// The frame count the container states, else one from its duration and frame rate; 0 when
// neither is known.
int64_t estimateFrameCount(const AVFormatContext &container, const AVStream &stream);

} // namespace rgbcurves
