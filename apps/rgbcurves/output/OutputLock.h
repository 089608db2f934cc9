// A lock on one batch output, held from the check of its record to the new record, so that
// batches sharing an output folder (shards, or two runs with different looks) never leave a
// record beside an output that another one made. It is a hidden file beside the output
// (".NAME.rgbcurves.lock"), locked with flock(), which the kernel releases when a process
// dies, and removed when the lock is given back.
#pragma once

#include <string>

namespace rgbcurves {

class OutputLock {
public:
  // Waits while another process holds it; takes none where this process may not write.
  explicit OutputLock(const std::string &output);
  ~OutputLock();
  OutputLock(const OutputLock &) = delete;
  OutputLock &operator=(const OutputLock &) = delete;

private:
  std::string path_;
  int fd_ = -1;
};

} // namespace rgbcurves
