// A picture in memory as the host side keeps it: rows of four channels, blue, green, red,
// alpha, in one of the host's pixel formats, packed without gaps.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostkit/Host.h"
#include "interface/HostInterface.h"

namespace rgbcurves {

// Leaves new bytes unset: pixels are written before they are read, and a picture sized from
// a file's header takes no memory until its pixels arrive.
template <typename T> struct UnsetAllocator : std::allocator<T> {
  template <typename U> struct rebind { using other = UnsetAllocator<U>; };
  UnsetAllocator() = default;
  template <typename U> UnsetAllocator(const UnsetAllocator<U> &) {}
  template <typename U> void construct(U *place) { ::new (static_cast<void *>(place)) U; }
  template <typename U, typename... Args> void construct(U *place, Args &&...args) {
    ::new (static_cast<void *>(place)) U(std::forward<Args>(args)...);
  }
};

// Full alpha in a sample type: 1 for floats, the largest code for integers.
template <typename T> constexpr T opaque() {
  if constexpr (std::is_floating_point_v<T>)
    return T(1);
  else
    return std::numeric_limits<T>::max();
}

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormatCode format = kPixelFormatBGRA_8;
  std::vector<uint8_t, UnsetAllocator<uint8_t>> pixels;

  Picture() = default;
  // Throws when a row does not fit a frame's 32-bit row distance.
  Picture(int32_t width, int32_t height, PixelFormatCode format);
  int32_t rowBytes() const { return hostkit::packedRowBytes(width, format); }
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
