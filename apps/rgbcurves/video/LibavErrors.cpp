/*
 * Catches the FFmpeg libraries' log and turns their failures into exceptions. The callback keeps
 * the newest line of error level or worse in one process-wide string, which checkLibav takes to
 * explain a negative code. The mutex guards that string, because the libraries may log from their
 * own threads.
 */
#include "apps/rgbcurves/video/LibavErrors.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace rgbcurves {
namespace {

std::mutex gLogMutex;
std::string gLastLogLine;
std::atomic<bool> gVerbose{false};

void keepLastLogLine(void *context, int level, const char *format, va_list arguments) {
  if (gVerbose.load()) {
    va_list copy;
    // Formatting uses up a va_list, so the default callback gets a copy and arguments stays usable
    // for vsnprintf below.
    va_copy(copy, arguments);
    av_log_default_callback(context, level, format, copy);
    va_end(copy);
  }
  if (level > AV_LOG_ERROR)
    return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  std::lock_guard lock(gLogMutex);
  gLastLogLine = text;
}

} // namespace

void captureLibavLog(bool verbose) {
  gVerbose = verbose;
  av_log_set_callback(keepLastLogLine);
}

std::string takeLastLibavError() {
  std::lock_guard lock(gLogMutex);
  return std::exchange(gLastLogLine, {});
}

std::string libavErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void checkLibav(int code, const std::string &what) {
  // Taken even on success, so that a line logged by a call that worked cannot explain a later
  // failure.
  const std::string logged = takeLastLibavError();
  if (code < 0)
    throw std::runtime_error(what + ": " + (logged.empty() ? libavErrorText(code) : logged));
}

} // namespace rgbcurves
