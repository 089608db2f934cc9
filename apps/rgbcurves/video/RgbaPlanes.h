// A 16-bit picture's four planes (G, B, R, A, as libswscale's GBRAP16 holds them) beside
// the packed BGRA the effect takes: libswscale converts YUV to and from the planes several
// times faster than to and from packed 16-bit RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "apps/rgbcurves/pictures/Picture.h"

namespace rgbcurves {

class RgbaPlanes {
public:
  RgbaPlanes(int width, int height);
  // What libswscale reads and writes: GBRAP16 in this machine's byte order.
  uint8_t *const *data() { return data_; }
  const int *strides() const { return strides_; }
  void toPacked(Picture &bgra) const; // bgra: "Bgra", the planes' size
  void fromPacked(const Picture &bgra);

private:
  int width_;
  int height_;
  std::vector<uint16_t> samples_; // four planes, rows padded for the scalers' vector code
  uint8_t *data_[4] = {};
  int strides_[4] = {};
};

} // namespace rgbcurves
