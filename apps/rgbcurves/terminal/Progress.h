// A progress line on stderr (frames done of total, frames per second, time left), drawn only
// when stderr is a terminal, so that logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>

namespace rgbcurves {

// Takes the progress of renders that run on behalf of a larger job (a batch draws one display
// for all of its renders). Called from the rendering threads.
class ProgressListener {
public:
  virtual ~ProgressListener() = default;
  virtual void framesExpected(int64_t totalFrames) = 0; // 0 or less: unknown
  virtual void frameDone() = 0;
};

class Progress {
public:
  // While a listener is set on a thread, a Progress made there reports to it and draws
  // nothing itself. nullptr: draw again.
  static void setThreadListener(ProgressListener *listener);

  explicit Progress(int64_t totalFrames); // 0 or less: unknown
  ~Progress();                            // ends the line
  void frameDone();

private:
  ProgressListener *listener_;
  bool enabled_;
  int64_t total_;
  int64_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace rgbcurves
