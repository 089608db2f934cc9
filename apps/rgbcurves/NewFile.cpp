#include "apps/rgbcurves/NewFile.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rgbcurves {

mode_t processUmask() {
  // Read once: setting it back and forth while other threads create files would race.
  static const mode_t mask = [] {
    const mode_t value = ::umask(0);
    ::umask(value);
    return value;
  }();
  return mask;
}

int createUniqueFile(std::string &path, std::size_t suffixLength, mode_t mode) {
  constexpr std::size_t kRandom = 6;
  if (path.size() < kRandom + suffixLength ||
      path.compare(path.size() - suffixLength - kRandom, kRandom, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  // A plain open(), not mkstemp(): the thread sanitizer sees a descriptor made by open() as
  // new, while one from mkstemp() inherits whatever another thread last did with that number.
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  const std::size_t start = path.size() - suffixLength - kRandom;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = 0; i < kRandom; ++i)
      path[start + i] = kLetters[pick(generator)];
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1; // errno is still EEXIST
}

} // namespace rgbcurves
