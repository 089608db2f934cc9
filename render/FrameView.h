// One image region handed to a renderer: where its first pixel is, how rows follow one
// another, how large it is and how its pixels are laid out.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

struct FrameView {
  int32_t rowBytes; // bytes from one row start to the next; negative for bottom-up rows
  int32_t width;
  int32_t height;
  void *pixels; // first pixel of the first row
  PixelFormatCode format;
};

} // namespace HXFilter
