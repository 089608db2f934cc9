// Colour lookup tables sampled from the effect, and the files that hold them: .cube text
// (1D and 3D) and Hald CLUT pictures.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rgbcurves {

using RGB = std::array<float, 3>;

// A table as the effect made it. A 1D table holds size entries per channel (entry i is the
// output for input i / (size - 1) on that channel); a 3D table holds size^3 entries with
// red varying fastest, then green, then blue.
struct Lut {
  bool threeD = false;
  int size = 0;
  std::vector<RGB> entries;
};

// The text of a .cube file: TITLE, the size keyword, DOMAIN_MIN and DOMAIN_MAX, then one
// entry per line. Numbers are written with '.' whatever the locale, in the fewest digits
// that read back as the same float.
std::string cubeText(const Lut &lut, const std::string &title);

// GIMP's Curves settings text for a 1D table: one explicit ("free") curve of lut.size samples
// per channel, red, green and blue from the table (clamped to 0..1, as GIMP holds them), value
// and alpha straight.
std::string gimpCurvesText(const Lut &lut);

// A Hald CLUT of a level: a square picture level^3 pixels wide whose pixels, read row by row,
// are the 3D table of size level^2. Written as 16-bit RGB (PNG or TIFF by path's extension);
// the values are clamped to 0..1, as a picture holds them. Saved and checked as saveImage
// does.
void writeHaldPicture(const std::string &target, const Lut &lut, int level);

} // namespace rgbcurves
