// One display for a whole batch on stderr (files done of total, frames, frames per second,
// time left), drawn only when stderr is a terminal; the lines that report a failed input
// go through it too, so that they never land inside the display. It writes to its own copy
// of stderr, which other code silencing a library for a moment cannot take away.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "apps/rgbcurves/Progress.h"

namespace rgbcurves {

class BatchProgress {
public:
  explicit BatchProgress(std::size_t totalFiles);
  ~BatchProgress(); // ends the display's line
  BatchProgress(const BatchProgress &) = delete;
  BatchProgress &operator=(const BatchProgress &) = delete;

  void fileDone(bool rendered); // rendered: false for an output skipped as complete
  void frameDone();
  void reportLine(const std::string &line); // a whole line, on stderr, whatever the terminal
  void finish(const std::string &line);     // the last line, in place of the display

private:
  void draw(bool force); // with mutex_ held

  std::mutex mutex_;
  std::FILE *out_;
  const bool enabled_;
  const std::size_t totalFiles_;
  std::size_t filesDone_ = 0;
  std::size_t filesRendered_ = 0;
  int64_t framesDone_ = 0;
  bool drawn_ = false;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// The frames of one input: counted for its report, passed on to the batch's display.
class ItemFrames : public ProgressListener {
public:
  explicit ItemFrames(BatchProgress &batch) : batch_(batch) {}
  void framesExpected(int64_t) override {}
  void frameDone() override {
    ++frames_;
    batch_.frameDone();
  }
  int64_t frames() const { return frames_; }

private:
  BatchProgress &batch_;
  std::atomic<int64_t> frames_{0};
};

} // namespace rgbcurves
