#include "apps/rgbcurves/pictures/QuietStderr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Present only in a build with a sanitizer runtime (address, undefined, thread): where its
// reports go. They go to the real stderr while libraries are silenced, so that a finding
// inside a library is never captured away.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace rgbcurves {
namespace {

void reportSanitizerFindingsTo(int fd) {
  if (__sanitizer_set_report_fd != nullptr)
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)));
}

// The capture in force, for the exit handler. The descriptor is the process's: while
// several threads read or write pictures (a batch's jobs), the first one in captures and the
// last one out puts stderr back, all under gMutex.
struct ActiveCapture {
  int saved = -1;
  int capture = -1;
  std::string file;
};
ActiveCapture *gActive = nullptr;
int gHolders = 0;
std::mutex gMutex;

// What was captured, as one line: the library's lines joined, whitespace trimmed.
std::string capturedLine(int fd) {
  std::string text;
  char buffer[512];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096;)
    text.append(buffer, std::size_t(n));
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t')
      c = ' ';
    if (c == ' ' && (line.empty() || line.back() == ' '))
      continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

extern "C" void reportCaptureAtExit() {
  ActiveCapture *active = gActive;
  if (!active)
    return;
  gActive = nullptr;
  std::fflush(stderr);
  ::dup2(active->saved, STDERR_FILENO);
  const std::string line = capturedLine(active->capture);
  std::fprintf(stderr, "rgbcurves: %s: %s\n", active->file.c_str(),
               line.empty() ? "the image library ended the program" : line.c_str());
  std::fflush(stderr);
}

} // namespace

QuietStderr::QuietStderr(const std::string &file) {
  std::lock_guard lock(gMutex);
  if (gHolders++ > 0)
    return; // a capture is in force already, here or on another thread
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(reportCaptureAtExit); });
  std::fflush(stderr);
  // In memory: a full disk cannot take the capture away.
  const int capture = ::memfd_create("rgbcurves-stderr", MFD_CLOEXEC);
  const int saved = ::dup(STDERR_FILENO);
  if (capture < 0 || saved < 0 || ::dup2(capture, STDERR_FILENO) < 0) {
    if (capture >= 0)
      ::close(capture);
    if (saved >= 0)
      ::close(saved);
    return;
  }
  reportSanitizerFindingsTo(saved);
  gActive = new ActiveCapture{saved, capture, file};
}

QuietStderr::~QuietStderr() {
  std::lock_guard lock(gMutex);
  if (--gHolders > 0 || !gActive)
    return;
  std::fflush(stderr);
  ::dup2(gActive->saved, STDERR_FILENO);
  reportSanitizerFindingsTo(STDERR_FILENO);
  ::close(gActive->saved);
  ::close(gActive->capture);
  delete gActive;
  gActive = nullptr;
}

} // namespace rgbcurves
