// Messages are one line each, and a file's name may hold any byte but '/' and NUL: a newline,
// a carriage return or an escape sequence in a name could make a line look like another (the
// batch's summary) or redraw the terminal. Every line of a message is written through here.
#pragma once

#include <string>

namespace rgbcurves {

// text with each control character (below 0x20, and 0x7f) written as an escape: \n, \r, \t,
// else \xNN; a backslash stays as it is, and everything else, UTF-8 included, is untouched.
std::string messageLine(const std::string &text);

} // namespace rgbcurves
