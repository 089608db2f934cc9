#include "apps/rgbcurves/output/NewFile.h"

#include <cctype>
#include <cerrno>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

namespace {

bool matches(const std::string &name, const std::string &prefix, const std::string &suffix) {
  constexpr std::size_t kRandom = 6;
  if (name.size() != prefix.size() + kRandom + suffix.size() || name.rfind(prefix, 0) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + kRandom; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

bool changedBefore(const struct stat &status, std::chrono::system_clock::time_point before) {
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(status.st_ctim.tv_sec) +
          std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
  return changed < before;
}

} // namespace

int removeAbandonedFiles(const std::string &directory, const std::string &prefix,
                         const std::string &suffix, std::chrono::system_clock::time_point before) {
  DIR *listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr)
    return 0;
  int removed = 0;
  while (const dirent *entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!matches(name, prefix, suffix))
      continue;
    const std::string path = (directory.empty() ? std::string() : directory + "/") + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat held {
    }, named{};
    // Locked here, the file is no one's; it is removed only if it is still the one at path.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && changedBefore(held, before) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

} // namespace rgbcurves
