// A file name as libavformat must get it: with the file protocol spelt out, so that a name
// such as "pipe:0.mp4", "10:30.mkv" or "file:x.mp4" opens the file of that very name, never
// a protocol that libavformat would read from its front.
#pragma once

#include <string>

namespace rgbcurves {

inline std::string fileUrl(const std::string &path) {
  return "file:" + path;
}

} // namespace rgbcurves
