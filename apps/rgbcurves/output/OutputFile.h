// An output written under a temporary name beside its target, with the target's extension
// (writers choose the file type by name), and renamed into place only when complete and on
// disk. A run that fails, throws, is interrupted or is ended from inside a library leaves no
// file behind and never touches the target.
//
// Replacing a file keeps what belongs to it: its mode and owner carry over, a symbolic link is
// written through to the file it names (the link stays a link), and a read-only file or one
// whose owner cannot be kept is refused rather than replaced.
//
// The temporary file is flock()ed for as long as it lives, so that a later run can tell the
// file of a process killed outright (SIGKILL), which no handler removed, from a live one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <sys/types.h>

namespace rgbcurves {

class OutputFile {
public:
  // How the temporary file is named: hidden beside the target after its name, with its
  // extension; or the target's name and ".XXXXXX", for a sidecar whose leftovers are known by
  // that name.
  enum class TemporaryName { kHiddenWithExtension, kTargetAndSuffix };

  explicit OutputFile(const std::string &target,
                      TemporaryName naming = TemporaryName::kHiddenWithExtension);
  ~OutputFile(); // removes the temporary file unless committed
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &temporaryPath() const { return temporary_; }
  const std::string &target() const { return target_; } // as the user named it

  // Appends bytes to the temporary file; throws naming the target when any write fails.
  void write(const void *data, std::size_t size);
  // Flushes the temporary file to disk, gives it the replaced file's mode and owner (a new
  // file gets the usual mode) and renames it onto the target.
  void commit();
  // Renames the file onto the target now, mode and owner as commit() gives them, and keeps it
  // open for more writes: for a log that grows, whose readers see what was written so far.
  // commit() then only flushes and closes it.
  void publish();

private:
  std::string target_;
  std::string destination_; // the target with symbolic links followed: what is replaced
  std::string temporary_;
  int fd_ = -1;
  int lock_ = -1; // the temporary file's lock, held until it is renamed or removed
  bool replaces_ = false;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool committed_ = false; // renamed onto the target

  void keepModeAndOwner();
  void moveIntoPlace();
};

// Refuses an output that is the input itself (the same file by canonical path, so links and
// "./" spellings count; an empty input is no input), an output in a directory that does not
// exist, and an existing output that may not be replaced (read-only, or no regular file).
void checkOutputPath(const std::string &input, const std::string &output);

// Removes the temporary files of target that no live process is writing (left by one killed
// outright) and that were last changed before; returns how many.
int removeAbandonedTemporaries(const std::string &target,
                               std::chrono::system_clock::time_point before);

} // namespace rgbcurves
