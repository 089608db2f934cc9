// Pixel format codes as four characters, the first in the lowest byte.
#include <cstdio>

#include "hostkit/Host.h"

namespace hostkit {
namespace {

bool printable(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F;
}

} // namespace

// The bytes 0x42 0x47 0x72 0x61, lowest first, make code 0x61724742 and the name "BGra". One
// unprintable byte discards the characters gathered so far and gives the whole code in hex, a form
// formatCode reads back.
std::string formatName(PixelFormatCode code) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = uint8_t(code >> (8 * i));
    if (!printable(byte)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
      return hex;
    }
    name += char(byte);
  }
  return name;
}

const std::vector<std::string> &pixelFormatNames() {
  // Built once, on the first call; the returned reference stays valid from then on.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (PixelFormatCode code :
         {kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float, kPixelFormatVUYA709_8,
          kPixelFormatBGRA_16, kPixelFormatVUYA601_16, kPixelFormatBGRA_8, kPixelFormatVUYA601_8,
          kPixelFormatVUYA709_Float})
      list.push_back(formatName(code));
    return list;
  }();
  return names;
}

PixelFormatCode formatCode(const std::string &name) {
  if (name.size() == 4) {
    PixelFormatCode code = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = uint8_t(name[size_t(i)]);
      if (!printable(byte)) {
        // Leaves with no result: a four-character name cannot pass the length test of the hex form
        // below, so it ends in the Error.
        break;
      }
      code |= PixelFormatCode(byte) << (8 * i);
      if (i == 3) {
        return code;
      }
    }
  }
  if (name.size() == 10 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    PixelFormatCode code = 0;
    bool digits = true;
    for (size_t i = 2; i < name.size() && digits; ++i) {
      char c = name[i];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      // A character that is no hex digit ends the loop through its condition. The mask keeps its
      // -1 from spreading over the code, which is then dropped anyway.
      digits = digit >= 0;
      code = code << 4 | PixelFormatCode(digit & 0xF);
    }
    if (digits) {
      return code;
    }
  }
  throw Error("pixel format \"" + name +
              "\": expected four printable characters (\"BGra\") or 0x and eight hex digits");
}

} // namespace hostkit
