// The Exif orientation of a PNG file, which this OpenImageIO's PNG writer leaves out: an eXIf
// chunk holding only the orientation tag, as viewers and browsers read it.
#pragma once

#include <vector>

namespace rgbcurves {

// Adds the chunk to a whole PNG file in memory, after its header chunk, unless the file holds
// an eXIf chunk already. orientation: 2..8 (1, upright, needs no chunk).
void addPngOrientation(std::vector<unsigned char> &png, int orientation);

} // namespace rgbcurves
