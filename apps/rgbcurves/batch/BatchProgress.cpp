/*
 * Keeps one status line for a whole batch up to date and estimates the time left. frameDone and
 * fileDone update the counters under one mutex and then call draw; reportLine and finish print
 * whole lines through the same stream and lock. drawn_ records that an unended display line is on
 * the screen, so that the next whole line wipes it first. setWork switches the estimate from
 * counting files to counting pixels.
 */
#include "apps/rgbcurves/batch/BatchProgress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "apps/rgbcurves/terminal/MessageText.h"

namespace rgbcurves {

namespace {

// Falls back to the shared stderr when the copy cannot be made. The constructor compares the
// result with stderr to set ownsOut_, so the destructor closes only a stream opened here.
std::FILE *ownStderr() {
  const int fd = ::dup(STDERR_FILENO);
  std::FILE *file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr && fd >= 0)
    ::close(fd);
  return file ? file : stderr;
}

} // namespace

// Members are initialised in the order the class declares them: out_ has to stay before ownsOut_,
// and clock_ before start_ and lastDrawn_, which read them.
BatchProgress::BatchProgress(std::size_t totalFiles)
    : out_(ownStderr()), ownsOut_(out_ != stderr), enabled_(::isatty(STDERR_FILENO) == 1),
      clock_([] { return std::chrono::steady_clock::now(); }), totalFiles_(totalFiles),
      itemFrames_(totalFiles), itemFinished_(totalFiles), itemRendered_(totalFiles),
      start_(clock_()), lastDrawn_(start_) {}

BatchProgress::BatchProgress(std::size_t totalFiles, std::FILE *out, Clock clock)
    : out_(out), ownsOut_(false), enabled_(true), clock_(std::move(clock)), totalFiles_(totalFiles),
      itemFrames_(totalFiles), itemFinished_(totalFiles), itemRendered_(totalFiles),
      start_(clock_()), lastDrawn_(start_) {}

BatchProgress::~BatchProgress() {
  std::lock_guard lock(mutex_);
  if (drawn_)
    std::fputc('\n', out_);
  if (ownsOut_)
    std::fclose(out_);
}

void BatchProgress::setWork(std::vector<ItemWork> work) {
  std::lock_guard lock(mutex_);
  // secondsLeft indexes work_ by item up to totalFiles_, so a list of another length is ignored
  // and the estimate stays with files.
  if (work.size() == totalFiles_)
    work_ = std::move(work);
}

void BatchProgress::finish(const std::string &line) {
  std::lock_guard lock(mutex_);
  // Returns to the first column and erases the line, but only when a display is there, so
  // redirected output gets no escape codes.
  std::fprintf(out_, "%s%s\n", drawn_ ? "\r\033[K" : "", messageLine(line).c_str());
  std::fflush(out_);
  drawn_ = false;
}

void BatchProgress::fileDone(std::size_t item, bool rendered) {
  std::lock_guard lock(mutex_);
  ++filesDone_;
  filesRendered_ += rendered ? 1 : 0;
  // An index out of range still counts in the totals but touches no per-item entry.
  if (item < totalFiles_) {
    itemFinished_[item] = 1;
    itemRendered_[item] = rendered ? 1 : 0;
  }
  draw(true);
}

void BatchProgress::frameDone(std::size_t item) {
  std::lock_guard lock(mutex_);
  ++framesDone_;
  if (item < totalFiles_)
    ++itemFrames_[item];
  draw(false);
}

void BatchProgress::reportLine(const std::string &line) {
  std::lock_guard lock(mutex_);
  // Over the display, which is drawn again under it.
  std::fprintf(out_, "%s%s\n", drawn_ ? "\r\033[K" : "", messageLine(line).c_str());
  std::fflush(out_);
  drawn_ = false;
  draw(true);
}

double BatchProgress::secondsLeft(double elapsed) const {
  if (filesDone_ >= totalFiles_)
    return -1;
  if (work_.empty()) {
    // Skipped outputs take no time: the time left is judged by the files rendered.
    if (filesRendered_ == 0)
      return -1;
    // With 10 files, 3 done of which 2 were rendered, and 20 s gone: 20 / 2 * 7 gives 70 s.
    return elapsed / double(filesRendered_) * double(totalFiles_ - filesDone_);
  }
  // Pixels graded so far and still to grade; an input of unknown size counts as the mean of
  // the known ones. A finished input that was skipped or failed is neither.
  double known = 0;
  std::size_t knownCount = 0;
  for (const ItemWork &w : work_)
    if (w.frames > 0 && w.pixelsPerFrame > 0) {
      known += double(w.frames) * w.pixelsPerFrame;
      ++knownCount;
    }
  // With no size known each input weighs 1, which amounts to counting files.
  const double mean = knownCount ? known / double(knownCount) : 1;
  double done = 0, left = 0;
  for (std::size_t i = 0; i < totalFiles_; ++i) {
    const ItemWork &w = work_[i];
    const bool sized = w.frames > 0 && w.pixelsPerFrame > 0;
    const double whole = sized ? double(w.frames) * w.pixelsPerFrame : mean;
    const double perFrame = sized ? w.pixelsPerFrame : mean;
    // The cap keeps left from going negative when more frames arrive than were expected. For an
    // input of unknown size one frame already counts as the whole.
    const double graded = std::min(whole, double(itemFrames_[i]) * perFrame);
    if (itemFinished_[i]) {
      // A rendered input counts in full even if it had fewer frames than expected; otherwise only
      // the frames it did grade count.
      done += itemRendered_[i] ? whole : graded;
    } else {
      done += graded;
      left += whole - graded;
    }
  }
  if (done <= 0)
    return -1;
  // Two videos of equal size, one finished and one half graded after 30 s: done is 1.5, left 0.5,
  // so 10 s remain.
  return elapsed / done * left;
}

void BatchProgress::draw(bool force) {
  if (!enabled_)
    return;
  const auto now = clock_();
  // Frames may end far faster than a terminal is worth redrawing; finished files and reported
  // lines pass force and are drawn at once.
  if (!force && now - lastDrawn_ < std::chrono::milliseconds(100))
    return;
  lastDrawn_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fps = seconds > 0 ? double(framesDone_) / seconds : 0;
  std::fprintf(out_, "\rfiles %zu of %zu  frames %lld  %.1f fps", filesDone_, totalFiles_,
               static_cast<long long>(framesDone_), fps);
  const double left = secondsLeft(seconds);
  if (left >= 0) {
    const auto whole = static_cast<long long>(left + 0.5);
    std::fprintf(out_, "  ETA %lld:%02lld", whole / 60, whole % 60);
  }
  std::fputs("\033[K", out_); // the rest of a longer line drawn before
  std::fflush(out_);
}

} // namespace rgbcurves
