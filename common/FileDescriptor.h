// An open file descriptor, closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace common {

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;

  int get() const { return fd_; } // negative when nothing was opened

private:
  int fd_;
};

} // namespace common
