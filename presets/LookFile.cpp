// Reading a file that a look names. The path comes from a user or a project file, so it may
// name anything: a FIFO (whose open blocks until a writer comes), a device that never ends
// (/dev/zero), a directory. Only regular files are read, opened without blocking, and only
// up to a size limit, so no path can hang a host or fill its memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/FileDescriptor.h"
#include "presets/Presets.h"

namespace presets {
namespace {

const char *kindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "a directory";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a regular file";
}

std::string sizeText(std::size_t bytes) {
  if (bytes % (1 << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

} // namespace

std::vector<uint8_t> readLookFile(const std::string &path, const std::string &what,
                                  std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
  const common::FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0)
    throw Error(path + ": cannot open the " + what + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0)
    throw Error(path + ": cannot read the " + what + ": " + std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    throw Error(path + ": cannot read the " + what + ": it is " + kindOf(status.st_mode) +
                ", not a regular file");
  auto tooLarge = [&] {
    return Error(path + ": cannot read the " + what + ": it is larger than " + sizeText(maxBytes));
  };
  if (uint64_t(status.st_size) > maxBytes)
    throw tooLarge();
  // The file may grow while it is read: read one byte past the limit to notice.
  std::vector<uint8_t> bytes(std::size_t(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > maxBytes)
        throw tooLarge();
      bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      throw Error(path + ": cannot read the " + what + ": " + std::strerror(errno));
    if (got == 0)
      break;
    filled += std::size_t(got);
  }
  if (filled > maxBytes)
    throw tooLarge();
  bytes.resize(filled);
  return bytes;
}

} // namespace presets
