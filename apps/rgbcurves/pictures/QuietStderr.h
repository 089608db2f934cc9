// Keeps what image libraries print on stderr (libpng reports a damaged file by itself before
// OpenImageIO hands the error back) off the terminal while they run: the error message says
// it once. Should a library end the process from inside (libjpeg calls exit() on a fatal
// error), what it printed is not lost: the exit handler puts stderr back and prints it as
// the command's one line, naming the file. A sanitizer's report is never captured: it goes
// to the real stderr meanwhile.
#pragma once

#include <string>

namespace rgbcurves {

class QuietStderr {
public:
  explicit QuietStderr(const std::string &file); // the file the libraries are working on
  ~QuietStderr();
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;
};

} // namespace rgbcurves
