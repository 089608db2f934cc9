#include "adapters/frei0r/RedBlueSwap.h"

#include <cstring>

namespace frei0r_adapter {

void swapRedBlue(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  // One 32-bit word per pixel, read before it is written, so the loop is safe in place and
  // simple enough for the compiler to vectorise.
  for (size_t i = 0; i < pixelCount; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, source + 4 * i, 4);
    const uint32_t swapped =
        (pixel & 0xff00ff00u) | ((pixel & 0x000000ffu) << 16) | ((pixel >> 16) & 0x000000ffu);
    std::memcpy(destination + 4 * i, &swapped, 4);
  }
}

} // namespace frei0r_adapter
