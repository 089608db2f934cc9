#include "apps/rgbcurves/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// The temporary files alive right now, for the signal handler: on SIGINT or SIGTERM they are
// removed before the process ends. A fixed table keeps the handler async-signal-safe.
constexpr int kMaxOpenOutputs = 16;
std::atomic<const char *> gOpenOutputs[kMaxOpenOutputs];

extern "C" void removeOutputsAndExit(int signal) {
  for (auto &slot : gOpenOutputs)
    if (const char *path = slot.load())
      ::unlink(path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
      std::signal(signal, removeOutputsAndExit);
  });
}

void track(const char *path, bool add) {
  for (auto &slot : gOpenOutputs) {
    const char *expected = add ? nullptr : path;
    if (slot.compare_exchange_strong(expected, add ? path : nullptr))
      return;
  }
}

} // namespace

OutputFile::OutputFile(const std::string &target) : target_(target) {
  const fs::path path(target);
  const std::string extension = path.extension().string();
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Hidden, and named after the target so that a stray one (after a crash) explains itself.
  std::string name = ".";
  name.append(path.stem().string()).append(".rgbcurves-XXXXXX").append(extension);
  std::string pattern = (directory / name).string();
  const int fd = ::mkstemps(pattern.data(), int(extension.size()));
  if (fd < 0)
    throw std::runtime_error(target + ": cannot create a file beside it: " + std::strerror(errno));
  ::close(fd);
  temporary_ = pattern;
  installSignalHandlers();
  track(temporary_.c_str(), true);
}

OutputFile::~OutputFile() {
  track(temporary_.c_str(), false);
  if (!committed_)
    ::unlink(temporary_.c_str());
}

void OutputFile::commit() {
  std::error_code error;
  fs::rename(temporary_, target_, error);
  if (error)
    throw std::runtime_error(target_ +
                             ": cannot move the finished file into place: " + error.message());
  // mkstemps creates the file for the owner alone; the finished file gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  fs::permissions(target_, fs::perms(0666 & ~mask), error);
  committed_ = true;
}

void checkOutputPath(const std::string &input, const std::string &output) {
  std::error_code error;
  const fs::path out(output);
  const fs::path directory = out.has_parent_path() ? out.parent_path() : fs::path(".");
  if (!fs::is_directory(directory, error))
    throw std::runtime_error(output + ": the directory " + directory.string() + " does not exist");
  if (fs::is_directory(out, error))
    throw std::runtime_error(output + ": is a directory, expected a file name");
  if (input.empty())
    return;
  const auto canonicalInput = fs::weakly_canonical(input, error);
  const auto canonicalOutput = fs::weakly_canonical(output, error);
  if (canonicalInput == canonicalOutput || fs::equivalent(input, output, error))
    throw std::runtime_error(output + ": the output is the input itself; write to another file");
}

} // namespace rgbcurves
