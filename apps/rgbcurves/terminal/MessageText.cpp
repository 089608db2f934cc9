/*
 * Copies a message byte by byte, writing control characters as visible escapes.
 */
#include "apps/rgbcurves/terminal/MessageText.h"

#include <cstdio>

namespace rgbcurves {

std::string messageLine(const std::string &text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      line += c;
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else {
      // Holds a backslash, x, two hex digits and the NUL.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      line += escape;
    }
  }
  return line;
}

} // namespace rgbcurves
