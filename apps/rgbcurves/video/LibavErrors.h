// Errors of FFmpeg's libraries as one line each. The libraries explain a failure in their log
// rather than in its code ("Invalid argument"); the log is captured instead of printed, and
// its last error line completes the message. With verbose on, the log goes to stderr too.
#pragma once

#include <string>

namespace rgbcurves {

// Routes the libraries' log through the capture; call once before using them.
void captureLibavLog(bool verbose);

// The last error line logged since the previous call, and forgets it.
std::string takeLastLibavError();

// Throws "what: reason" when code is negative (the logged line, else the code's text).
void checkLibav(int code, const std::string &what);

std::string libavErrorText(int code);

} // namespace rgbcurves
