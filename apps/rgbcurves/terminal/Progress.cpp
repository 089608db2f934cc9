/*
 * Counts finished frames and reports them either to a listener or on a stderr line redrawn in
 * place. The constructor reads the calling thread's listener once, so it must be set beforehand
 * and outlive the Progress.
 */
#include "apps/rgbcurves/terminal/Progress.h"

#include <cstdio>

#include <unistd.h>

namespace rgbcurves {
namespace {
thread_local ProgressListener *gThreadListener = nullptr;
} // namespace

void Progress::setThreadListener(ProgressListener *listener) {
  gThreadListener = listener;
}

Progress::Progress(int64_t totalFrames)
    : listener_(gThreadListener), enabled_(!listener_ && ::isatty(STDERR_FILENO) == 1),
      total_(totalFrames), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {
  if (listener_)
    listener_->framesExpected(totalFrames);
}

Progress::~Progress() {
  if (enabled_ && done_ > 0)
    std::fputc('\n', stderr);
}

void Progress::frameDone() {
  ++done_;
  if (listener_)
    listener_->frameDone();
  if (!enabled_)
    return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most ten times a second, except that the frame completing the total is drawn at
  // once.
  if (now - lastDrawn_ < std::chrono::milliseconds(100) && done_ != total_)
    return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fps = seconds > 0 ? double(done_) / seconds : 0;
  if (total_ > 0 && fps > 0) {
    // With 100 of 400 frames done at 20 fps, 300 / 20 gives 15 seconds, shown as 0:15. Frames
    // beyond the total count as none left.
    const auto left = static_cast<long long>(double(total_ > done_ ? total_ - done_ : 0) / fps);
    std::fprintf(stderr, "\rframe %lld of %lld  %.1f fps  ETA %lld:%02lld   ",
                 static_cast<long long>(done_), static_cast<long long>(total_), fps, left / 60,
                 left % 60);
  } else {
    std::fprintf(stderr, "\rframe %lld  %.1f fps   ", static_cast<long long>(done_), fps);
  }
  std::fflush(stderr);
}

} // namespace rgbcurves
