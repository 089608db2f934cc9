// A progress line on stderr (frames done of total, frames per second, time left), drawn only
// when stderr is a terminal, so that logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>

namespace rgbcurves {

class Progress {
public:
  explicit Progress(int64_t totalFrames); // 0 or less: unknown
  ~Progress();                            // ends the line
  void frameDone();

private:
  bool enabled_;
  int64_t total_;
  int64_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace rgbcurves
