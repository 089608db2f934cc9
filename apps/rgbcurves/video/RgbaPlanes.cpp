/*
 * Copies 16-bit samples row by row between packed pixels and one padded buffer of four planes. The
 * constructor fixes the plane addresses and strides, and both copies walk the same ones.
 */
#include "apps/rgbcurves/video/RgbaPlanes.h"

#include <cstddef>

namespace rgbcurves {
namespace {

// Rows of whole 64-byte blocks, and a block of slack after the last plane.
constexpr int kRowAlignment = 32; // samples

} // namespace

RgbaPlanes::RgbaPlanes(int width, int height) : width_(width), height_(height) {
  // Rounds up to whole blocks: a width of 1921 gives 1952 samples, 1920 stays 1920.
  const int stride = (width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const std::size_t plane = std::size_t(stride) * std::size_t(height);
  samples_.resize(4 * plane + kRowAlignment);
  for (int p = 0; p < 4; ++p) {
    // Points into samples_, which must not be resized afterwards.
    data_[p] = reinterpret_cast<uint8_t *>(samples_.data() + std::size_t(p) * plane);
    // In bytes, since data_ is stepped by bytes: 1952 samples make 3904.
    strides_[p] = stride * int(sizeof(uint16_t));
  }
}

void RgbaPlanes::toPacked(Picture &bgra) const {
  for (int y = 0; y < height_; ++y) {
    const auto row = [&](int p) {
      return reinterpret_cast<const uint16_t *>(data_[p] + std::ptrdiff_t(y) * strides_[p]);
    };
    // Planes run G, B, R, A but packed samples B, G, R, A, so only the first two trade places.
    const uint16_t *g = row(0), *b = row(1), *r = row(2), *a = row(3);
    auto *out = reinterpret_cast<uint16_t *>(bgra.row(y));
    for (int x = 0; x < width_; ++x, out += 4) {
      out[0] = b[x];
      out[1] = g[x];
      out[2] = r[x];
      out[3] = a[x];
    }
  }
}

void RgbaPlanes::fromPacked(const Picture &bgra) {
  for (int y = 0; y < height_; ++y) {
    const auto row = [&](int p) {
      return reinterpret_cast<uint16_t *>(data_[p] + std::ptrdiff_t(y) * strides_[p]);
    };
    uint16_t *g = row(0), *b = row(1), *r = row(2), *a = row(3);
    const auto *in = reinterpret_cast<const uint16_t *>(bgra.row(y));
    // Stops at the width, leaving the row's padding untouched.
    for (int x = 0; x < width_; ++x, in += 4) {
      b[x] = in[0];
      g[x] = in[1];
      r[x] = in[2];
      a[x] = in[3];
    }
  }
}

} // namespace rgbcurves
