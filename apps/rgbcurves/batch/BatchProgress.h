// One display for a whole batch on stderr (files done of total, frames, frames per second,
// time left), drawn only when stderr is a terminal; the lines that report a failed input
// go through it too, so that they never land inside the display. It writes to its own copy
// of stderr, which other code silencing a library for a moment cannot take away.
//
// The time left is judged by work, frames times their pixels, once the inputs' sizes are
// known (setWork): a long video among many small pictures is most of a batch, however few
// files it is. Until then, and for an input whose size is unknown, by files.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apps/rgbcurves/terminal/Progress.h"

namespace rgbcurves {

struct ItemWork {
  int64_t frames = 0;        // 0: unknown
  double pixelsPerFrame = 0; // 0: unknown
};

class BatchProgress {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit BatchProgress(std::size_t totalFiles);
  // Drawn on out whether or not it is a terminal, with the time from clock: for tests.
  BatchProgress(std::size_t totalFiles, std::FILE *out, Clock clock);
  ~BatchProgress(); // ends the display's line
  BatchProgress(const BatchProgress &) = delete;
  BatchProgress &operator=(const BatchProgress &) = delete;

  bool shown() const { return enabled_; }         // whether anything is drawn
  void setWork(std::vector<ItemWork> work);       // one for each item, in the items' order
  void fileDone(std::size_t item, bool rendered); // rendered: false for skipped or failed
  void frameDone(std::size_t item);
  void reportLine(const std::string &line); // a whole line, on stderr, whatever the terminal
  void finish(const std::string &line);     // the last line, in place of the display

private:
  void draw(bool force);                    // with mutex_ held
  double secondsLeft(double elapsed) const; // < 0: no estimate yet

  std::mutex mutex_;
  std::FILE *out_;
  const bool ownsOut_;
  const bool enabled_;
  Clock clock_;
  const std::size_t totalFiles_;
  std::size_t filesDone_ = 0;
  std::size_t filesRendered_ = 0;
  int64_t framesDone_ = 0;
  std::vector<ItemWork> work_;      // empty until known
  std::vector<int64_t> itemFrames_; // frames done, by item
  std::vector<char> itemFinished_;  // by item
  std::vector<char> itemRendered_;  // by item
  bool drawn_ = false;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// The frames of one input: counted for its report, passed on to the batch's display.
class ItemFrames : public ProgressListener {
public:
  ItemFrames(BatchProgress &batch, std::size_t item) : batch_(batch), item_(item) {}
  void framesExpected(int64_t) override {}
  void frameDone() override {
    ++frames_;
    batch_.frameDone(item_);
  }
  int64_t frames() const { return frames_; }

private:
  BatchProgress &batch_;
  const std::size_t item_;
  std::atomic<int64_t> frames_{0};
};

} // namespace rgbcurves
