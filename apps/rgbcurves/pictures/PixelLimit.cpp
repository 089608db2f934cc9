/*
 * Multiplies the size in 64 bits and throws when the count passes the limit; a count equal to it
 * is accepted.
 */
#include "apps/rgbcurves/pictures/PixelLimit.h"

#include <stdexcept>

namespace rgbcurves {

void checkPixelCount(const std::string &path, int64_t width, int64_t height, int64_t maxPixels,
                     const std::string &what) {
  // With a limit of 100,000,000, 10000x10000 passes and 10001x10000 (100,010,000) throws.
  const int64_t pixels = width * height;
  if (pixels > maxPixels)
    throw std::runtime_error(path + ": " + what + " " + std::to_string(width) + "x" +
                             std::to_string(height) + " (" + std::to_string(pixels) +
                             " pixels), more than --max-pixels " + std::to_string(maxPixels) +
                             " allows; give a larger --max-pixels to read it");
}

} // namespace rgbcurves
