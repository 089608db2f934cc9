// The swap of red and blue, written once for a pixel word or a vector of them: the same masks
// and shifts on 4 bytes or on a register of pixels. In a namespace of the instruction set the
// including unit is built for, so that no copy built for a wide set stands in for another.
#pragma once

#ifndef RGBCURVES_SIMD_NS
#define RGBCURVES_SIMD_NS baseline
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace frei0r_adapter::RGBCURVES_SIMD_NS {

// Red and blue trade places; green and alpha stay.
template <class Words> inline Words swappedRedBlue(Words pixels) {
  return (pixels & 0xff00ff00u) | ((pixels & 0x000000ffu) << 16) | ((pixels >> 16) & 0x000000ffu);
}

// One 32-bit word per pixel, read before it is written, so the loop is safe in place: Words
// at a time, the last pixels one by one.
template <class Words>
inline void swapRedBlueBy(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  constexpr size_t kPixels = sizeof(Words) / 4;
  size_t i = 0;
  if constexpr (kPixels > 1) {
    for (; i + kPixels <= pixelCount; i += kPixels) {
      Words pixels;
      std::memcpy(&pixels, source + 4 * i, sizeof pixels);
      pixels = swappedRedBlue(pixels);
      std::memcpy(destination + 4 * i, &pixels, sizeof pixels);
    }
  }
  for (; i < pixelCount; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, source + 4 * i, 4);
    pixel = swappedRedBlue(pixel);
    std::memcpy(destination + 4 * i, &pixel, 4);
  }
}

} // namespace frei0r_adapter::RGBCURVES_SIMD_NS
