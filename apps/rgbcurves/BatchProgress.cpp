/*
 * Keeps a status line up to date by drawing over it, and prints whole lines in between. The public
 * calls and the destructor take the same mutex, so several threads can report at once. drawn_ says
 * whether a status stands on the current line, which the next whole line must erase first.
 */
#include "apps/rgbcurves/BatchProgress.h"

#include <cstdio>

#include <unistd.h>

namespace rgbcurves {

namespace {

std::FILE *ownStderr() {
  // If either step fails, the shared stderr is used instead, and the destructor then must not
  // close it.
  const int fd = ::dup(STDERR_FILENO);
  std::FILE *file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr && fd >= 0)
    ::close(fd);
  return file ? file : stderr;
}

} // namespace

// lastDrawn_ copies start_, which works because start_ is declared before it.
BatchProgress::BatchProgress(std::size_t totalFiles)
    : out_(ownStderr()), enabled_(::isatty(STDERR_FILENO) == 1), totalFiles_(totalFiles),
      start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

BatchProgress::~BatchProgress() {
  std::lock_guard lock(mutex_);
  if (drawn_)
    std::fputc('\n', out_);
  if (out_ != stderr)
    std::fclose(out_);
}

void BatchProgress::finish(const std::string &line) {
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s%s\n", drawn_ ? "\r\033[K" : "", line.c_str());
  std::fflush(out_);
  drawn_ = false;
}

void BatchProgress::fileDone(bool rendered) {
  std::lock_guard lock(mutex_);
  ++filesDone_;
  filesRendered_ += rendered ? 1 : 0;
  draw(true);
}

void BatchProgress::frameDone() {
  std::lock_guard lock(mutex_);
  ++framesDone_;
  draw(false);
}

void BatchProgress::reportLine(const std::string &line) {
  std::lock_guard lock(mutex_);
  // Over the display, which is drawn again under it.
  std::fprintf(out_, "%s%s\n", drawn_ ? "\r\033[K" : "", line.c_str());
  std::fflush(out_);
  drawn_ = false;
  draw(true);
}

void BatchProgress::draw(bool force) {
  if (!enabled_)
    return;
  const auto now = std::chrono::steady_clock::now();
  // Frames redraw at most every 100 ms; finished files and reported lines force a redraw.
  if (!force && now - lastDrawn_ < std::chrono::milliseconds(100))
    return;
  lastDrawn_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fps = seconds > 0 ? double(framesDone_) / seconds : 0;
  std::fprintf(out_, "\rfiles %zu of %zu  frames %lld  %.1f fps", filesDone_, totalFiles_,
               static_cast<long long>(framesDone_), fps);
  // Skipped outputs take no time: the time left is judged by the files rendered.
  if (filesRendered_ > 0 && filesDone_ < totalFiles_) {
    // After 60 s with 4 of 10 files done, 2 of them rendered, this is 60 / 2 * 6 = 180 s, shown as
    // 3:00.
    const auto left =
        static_cast<long long>(seconds / double(filesRendered_) * double(totalFiles_ - filesDone_));
    std::fprintf(out_, "  ETA %lld:%02lld", left / 60, left % 60);
  }
  std::fputs("\033[K", out_); // the rest of a longer line drawn before
  std::fflush(out_);
}

} // namespace rgbcurves
