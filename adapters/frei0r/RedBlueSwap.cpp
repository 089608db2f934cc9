#include "adapters/frei0r/RedBlueSwap.h"

#include <cstring>

namespace frei0r_adapter {

// Red and blue trade places; green and alpha stay. Written out in both loops below, since a
// helper taking vectors would change the calling convention between the clones.
#define RGBCURVES_SWAP_RED_BLUE(pixels)                                                            \
  (((pixels)&0xff00ff00u) | (((pixels)&0x000000ffu) << 16) | (((pixels) >> 16) & 0x000000ffu))

// One 32-bit word per pixel, read before it is written, so the loop is safe in place. Built
// once per instruction set (the loader picks the widest the processor has), so the same
// masks and shifts run on 16, 32 or 64 bytes at a time.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
swapRedBlue(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  typedef uint32_t Lanes __attribute__((vector_size(64)));
  constexpr size_t kLanePixels = sizeof(Lanes) / 4;
  size_t i = 0;
  for (; i + kLanePixels <= pixelCount; i += kLanePixels) {
    Lanes pixels;
    std::memcpy(&pixels, source + 4 * i, sizeof pixels);
    pixels = RGBCURVES_SWAP_RED_BLUE(pixels);
    std::memcpy(destination + 4 * i, &pixels, sizeof pixels);
  }
  for (; i < pixelCount; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, source + 4 * i, 4);
    pixel = RGBCURVES_SWAP_RED_BLUE(pixel);
    std::memcpy(destination + 4 * i, &pixel, 4);
  }
}

} // namespace frei0r_adapter
