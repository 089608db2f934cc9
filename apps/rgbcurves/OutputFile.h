// An output written under a temporary name beside its target, with the target's extension
// (writers choose the file type by name), and renamed into place only when complete. A run
// that fails, throws or is interrupted leaves no file behind and never touches the target.
#pragma once

#include <string>

namespace rgbcurves {

class OutputFile {
public:
  explicit OutputFile(const std::string &target);
  ~OutputFile(); // removes the temporary file unless committed
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &temporaryPath() const { return temporary_; }
  const std::string &target() const { return target_; }
  void commit(); // renames the temporary file onto the target

private:
  std::string target_;
  std::string temporary_;
  bool committed_ = false;
};

// Refuses an output that is the input itself (the same file by canonical path, so links and
// "./" spellings count; an empty input is no input), and an output in a directory that does
// not exist.
void checkOutputPath(const std::string &input, const std::string &output);

} // namespace rgbcurves
