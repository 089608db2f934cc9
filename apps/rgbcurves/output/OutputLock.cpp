#include "apps/rgbcurves/output/OutputLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/rgbcurves/batch/BatchManifest.h"

namespace rgbcurves {
namespace {

std::string lockPath(const std::string &output) {
  return sidecarPath(output, ".rgbcurves.lock");
}

} // namespace

OutputLock::OutputLock(const std::string &output) : path_(lockPath(output)) {
  // The holder removes the file before it lets go, so a lock won on a file that is no longer
  // at the path is worth nothing: try again on the one there now.
  for (;;) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A folder this process cannot write to takes no output from it either, so there is
    // nothing to guard: a rerun that only finds its outputs complete still works there.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
      return;
    if (fd < 0)
      throw std::runtime_error(output + ": cannot lock the output (" + path_ +
                               "): " + std::strerror(errno));
    int locked;
    do
      locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      throw std::runtime_error(output + ": cannot lock the output (" + path_ +
                               "): " + std::strerror(error));
    }
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

OutputLock::~OutputLock() {
  if (fd_ < 0)
    return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

} // namespace rgbcurves
