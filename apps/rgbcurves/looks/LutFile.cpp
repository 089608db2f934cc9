/*
 * Turns sampled tables into file contents: .cube and GIMP curves as strings for the caller to
 * save, Hald pictures saved here directly. Entries are written in the order they are stored, so
 * the caller must supply the layout each format expects. Only the .cube text keeps values outside
 * 0..1.
 */
#include "apps/rgbcurves/looks/LutFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <OpenImageIO/imageio.h>

#include "apps/rgbcurves/pictures/ImageSaving.h"

namespace rgbcurves {
namespace {

// Fixed notation (readers differ on exponents), shortest digits that round-trip the float;
// std::to_chars ignores the locale.
void appendNumber(std::string &text, float value) {
  // Negative zero compares equal to zero, so this replaces it too.
  if (value == 0)
    value = 0; // no "-0"
  // Even the smallest floats take only about fifty characters in fixed notation, so the conversion
  // cannot run out of room.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  text.append(buffer, result.ptr);
}

// A quote or line break would end the TITLE value early, so each becomes a space. The unsigned
// cast keeps bytes above 0x7F, and with them UTF-8 titles, intact.
std::string titleText(const std::string &title) {
  std::string clean;
  for (const char c : title)
    clean += (c == '"' || static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  return clean;
}

} // namespace

std::string cubeText(const Lut &lut, const std::string &title) {
  std::string text = "TITLE \"" + titleText(title) + "\"\n";
  text += (lut.threeD ? "LUT_3D_SIZE " : "LUT_1D_SIZE ") + std::to_string(lut.size) + "\n";
  text += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
  text.reserve(text.size() + lut.entries.size() * 30);
  for (const RGB &entry : lut.entries) {
    appendNumber(text, entry[0]);
    text += ' ';
    appendNumber(text, entry[1]);
    text += ' ';
    appendNumber(text, entry[2]);
    text += '\n';
  }
  return text;
}

// A negative c asks for the straight line. The size must be at least 2, as size - 1 divides.
std::string gimpCurvesText(const Lut &lut) {
  std::string text = "# GIMP curves tool settings\n\n(time 0)\n(linear no)\n";
  const auto curve = [&](const char *channel, int c) {
    text += "(channel " + std::string(channel) +
            ")\n(curve\n    (curve-type free)\n"
            "    (n-points 0)\n    (points 0)\n    (point-types 0)\n    (n-samples " +
            std::to_string(lut.size) + ")\n    (samples " + std::to_string(lut.size);
    for (int i = 0; i < lut.size; ++i) {
      const float straight = float(i) / float(lut.size - 1);
      text += ' ';
      appendNumber(text,
                   c < 0 ? straight : std::clamp(lut.entries[size_t(i)][size_t(c)], 0.0f, 1.0f));
    }
    text += "))\n";
  };
  curve("value", -1);
  curve("red", 0);
  curve("green", 1);
  curve("blue", 2);
  curve("alpha", -1);
  return text + "\n# end of curves tool settings\n";
}

// The table must have level * level entries per channel to fill the picture: level 8 gives 64^3 =
// 262144 entries, exactly 512 * 512 pixels.
void writeHaldPicture(const std::string &target, const Lut &lut, int level) {
  const int side = level * level * level;
  std::vector<uint16_t> pixels(lut.entries.size() * 3);
  for (size_t i = 0; i < lut.entries.size(); ++i)
    for (size_t c = 0; c < 3; ++c) {
      // Clamped first, since a value above 1 would wrap around in 16 bits; 0.5 becomes 32767.5 and
      // rounds to 32768.
      const float v = std::clamp(lut.entries[i][c], 0.0f, 1.0f);
      pixels[3 * i + c] = uint16_t(std::lround(v * 65535.0f));
    }
  OIIO::ImageSpec spec(side, side, 3, OIIO::TypeDesc::UINT16);
  saveImage(target, spec, OIIO::TypeDesc::UINT16, pixels.data());
}

} // namespace rgbcurves
