#include "apps/rgbcurves/output/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/rgbcurves/output/NewFile.h"

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// The temporary files alive right now, for the signal handler and for a library that ends
// the process with exit(): they are removed before the process ends. A fixed table keeps
// the handler async-signal-safe.
constexpr int kMaxOpenOutputs = 16;
std::atomic<const char *> gOpenOutputs[kMaxOpenOutputs];

void removeOpenOutputs() {
  for (auto &slot : gOpenOutputs)
    if (const char *path = slot.load())
      ::unlink(path);
}

extern "C" void removeOutputsAndExit(int signal) {
  removeOpenOutputs();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void removeOutputsAtExit() {
  removeOpenOutputs();
}

void installCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      std::signal(signal, removeOutputsAndExit);
    std::atexit(removeOutputsAtExit);
  });
}

// Holds back the cleanup signals on this thread between a temporary file's creation and its
// entry in the table, where the handler would not know the file yet.
class CleanupSignalsHeld {
public:
  CleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  CleanupSignalsHeld(const CleanupSignalsHeld &) = delete;
  CleanupSignalsHeld &operator=(const CleanupSignalsHeld &) = delete;

private:
  sigset_t before_;
};

void track(const char *path, bool add) {
  for (auto &slot : gOpenOutputs) {
    const char *expected = add ? nullptr : path;
    if (slot.compare_exchange_strong(expected, add ? path : nullptr))
      return;
  }
}

std::string systemError() {
  return std::strerror(errno);
}

// The file a path finally names, symbolic links followed one by one (a link to a file that
// does not exist yet names that file), relative links taken from the link's directory.
fs::path followLinks(const std::string &target) {
  fs::path path(target);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)))
      return path;
    const fs::path link = fs::read_symlink(path, error);
    if (error)
      throw std::runtime_error(target + ": cannot read the symbolic link: " + error.message());
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw std::runtime_error(target + ": too many levels of symbolic links");
}

fs::path directoryOf(const fs::path &path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool isReadOnly(const std::string &path, const struct stat &status) {
  // Write bits are consulted too, since access() grants root everything.
  return (status.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Throws unless an existing file at destination may be replaced; true when there is one.
bool checkReplaceable(const std::string &target, const std::string &destination,
                      struct stat &status) {
  if (::stat(destination.c_str(), &status) != 0) {
    if (errno == ENOENT)
      return false;
    throw std::runtime_error(target + ": " + systemError());
  }
  if (S_ISDIR(status.st_mode))
    throw std::runtime_error(target + ": is a directory, expected a file name");
  if (!S_ISREG(status.st_mode))
    throw std::runtime_error(target + ": is not a regular file: not replaced");
  if (isReadOnly(destination, status))
    throw std::runtime_error(target +
                             ": is read-only: not replaced (make it writable or remove it)");
  return true;
}

// ".NAME.rgbcurves-XXXXXX.EXT", hidden and named after the target so that a stray one
// explains itself; the name part is shortened so that it fits where the target's name fits.
std::string temporaryPattern(const fs::path &destination) {
  const fs::path directory = directoryOf(destination);
  const std::string extension = destination.extension().string();
  std::string stem = destination.stem().string();
  long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0)
    nameMax = NAME_MAX;
  const std::string marker = ".rgbcurves-XXXXXX";
  const std::size_t fixed = 1 + marker.size() + extension.size();
  if (fixed >= std::size_t(nameMax))
    stem.clear();
  else if (stem.size() > std::size_t(nameMax) - fixed)
    stem.resize(std::size_t(nameMax) - fixed);
  return (directory / ("." + stem + marker + extension)).string();
}

} // namespace

OutputFile::OutputFile(const std::string &target, TemporaryName naming) : target_(target) {
  const fs::path destination = followLinks(target);
  destination_ = destination.string();
  struct stat status {};
  replaces_ = checkReplaceable(target, destination_, status);
  if (replaces_) {
    mode_ = status.st_mode & 07777;
    owner_ = status.st_uid;
    group_ = status.st_gid;
  } else {
    mode_ = 0666 & ~processUmask();
  }
  installCleanup(); // before the file exists, so that any signal after finds the handler
  const bool hidden = naming == TemporaryName::kHiddenWithExtension;
  std::string pattern = hidden ? temporaryPattern(destination) : destination_ + ".XXXXXX";
  const std::size_t suffix = hidden ? destination.extension().string().size() : 0;
  const CleanupSignalsHeld held;
  fd_ = createUniqueFile(pattern, suffix, 0600);
  if (fd_ < 0)
    throw std::runtime_error(target + ": cannot create a file beside it: " + systemError());
  temporary_ = pattern;
  track(temporary_.c_str(), true);
  // A second descriptor of the same open file holds the lock past the close in commit(). A
  // file system without locks leaves the file unlocked: only its age then protects it.
  lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (lock_ >= 0)
    ::flock(lock_, LOCK_EX | LOCK_NB);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0)
    ::close(fd_);
  track(temporary_.c_str(), false);
  if (!committed_)
    ::unlink(temporary_.c_str());
  if (lock_ >= 0)
    ::close(lock_);
}

void OutputFile::write(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      throw std::runtime_error(target_ + ": cannot write the file: " +
                               (written < 0 ? systemError() : "nothing was written"));
    bytes += written;
    size -= std::size_t(written);
  }
}

void OutputFile::commit() {
  // Writers that open the temporary file by name (the video muxer) wrote through their own
  // descriptor; this one still names the same file, so its flush covers their data too.
  if (::fsync(fd_) != 0)
    throw std::runtime_error(target_ + ": cannot write the file to disk: " + systemError());
  if (!committed_)
    keepModeAndOwner();
  const int closed = ::close(std::exchange(fd_, -1));
  if (closed != 0)
    throw std::runtime_error(target_ + ": cannot write the file: " + systemError());
  if (!committed_)
    moveIntoPlace();
}

void OutputFile::publish() {
  keepModeAndOwner();
  moveIntoPlace();
}

void OutputFile::keepModeAndOwner() {
  if (replaces_ && ::fchown(fd_, owner_, group_) != 0) {
    struct stat now {};
    if (::fstat(fd_, &now) != 0 || now.st_uid != owner_ || now.st_gid != group_)
      throw std::runtime_error(target_ +
                               ": belongs to another user, whose ownership a new file cannot "
                               "keep: not replaced (remove it or write elsewhere)");
  }
  if (::fchmod(fd_, mode_) != 0)
    throw std::runtime_error(target_ + ": cannot set the file's mode: " + systemError());
}

void OutputFile::moveIntoPlace() {
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
    throw std::runtime_error(target_ +
                             ": cannot move the finished file into place: " + systemError());
  committed_ = true;
  track(temporary_.c_str(), false); // nothing left to remove, and the slot free for others
  // The rename itself reaches the disk with the directory.
  const int directory = ::open(directoryOf(destination_).c_str(), O_RDONLY | O_DIRECTORY);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

int removeAbandonedTemporaries(const std::string &target,
                               std::chrono::system_clock::time_point before) {
  const fs::path destination = followLinks(target);
  const fs::path pattern = temporaryPattern(destination);
  const std::string name = pattern.filename().string();
  const std::size_t random = name.rfind("XXXXXX");
  return removeAbandonedFiles(pattern.parent_path().string(), name.substr(0, random),
                              name.substr(random + 6), before);
}

void checkOutputPath(const std::string &input, const std::string &output) {
  std::error_code error;
  const fs::path out(output);
  const fs::path directory = directoryOf(out);
  if (!fs::is_directory(directory, error))
    throw std::runtime_error(output + ": the directory " + directory.string() + " does not exist");
  if (fs::is_directory(out, error))
    throw std::runtime_error(output + ": is a directory, expected a file name");
  struct stat status {};
  checkReplaceable(output, followLinks(output).string(), status);
  if (input.empty())
    return;
  const auto canonicalInput = fs::weakly_canonical(input, error);
  const auto canonicalOutput = fs::weakly_canonical(output, error);
  if (canonicalInput == canonicalOutput || fs::equivalent(input, output, error))
    throw std::runtime_error(output + ": the output is the input itself; write to another file");
}

} // namespace rgbcurves
