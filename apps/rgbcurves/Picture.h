// A picture in memory as the host side keeps it: rows of four channels, blue, green, red,
// alpha, in one of the host's pixel formats, packed without gaps.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/Host.h"
#include "interface/HostInterface.h"

namespace rgbcurves {

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormatCode format = kPixelFormatBGRA_8;
  std::vector<uint8_t> pixels;

  Picture() = default;
  Picture(int32_t width, int32_t height, PixelFormatCode format);
  int32_t rowBytes() const { return width * HX_BytesPerPixel(format); }
  uint8_t *row(int32_t y) { return pixels.data() + std::size_t(y) * std::size_t(rowBytes()); }
  const uint8_t *row(int32_t y) const {
    return pixels.data() + std::size_t(y) * std::size_t(rowBytes());
  }
  // The frame the host kit hands to the effect; it points into this picture.
  hostkit::Frame frame();
};

// The picture in another of the eight formats, through the image conversion library that
// the effect uses too: by way of the float "BGra" layout, which holds every value of the
// other formats. The same format comes back as a copy.
Picture convertPicture(const Picture &source, PixelFormatCode format);

} // namespace rgbcurves
