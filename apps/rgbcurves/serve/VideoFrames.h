// Single frames of a video, decoded on request for the editor's frame slider: by number in
// presentation order, as 8-bit or 16-bit BGRA by the source's depth, full range, with the
// source's YUV matrix undone, the way rgbcurves render hands video frames to the effect.
#pragma once

#include <memory>
#include <string>

#include "apps/rgbcurves/pictures/Picture.h"

namespace rgbcurves::serve {

class VideoFrames {
public:
  explicit VideoFrames(const std::string &path); // throws naming the file
  ~VideoFrames();
  VideoFrames(const VideoFrames &) = delete;
  VideoFrames &operator=(const VideoFrames &) = delete;

  // From the container's count, else from its duration and frame rate; at least 1.
  int frameCount() const;
  double frameRate() const;
  bool deep() const; // more than 8 bits a component: frames come as "Bgra", else "bgra"

  // Frame index (0 is the first), or the last one there is when the count was an estimate
  // beyond the stream's end.
  Picture frame(int index);

private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};

} // namespace rgbcurves::serve
