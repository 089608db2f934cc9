// The host's region copy between two frames of the same pixel size.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace hostkit {

// Copies the pixels of sourceRect in source to destinationRect in destination (left and top
// inclusive, right and bottom exclusive). The two rectangles are matched from their top-left
// corners over the smaller width and height, then clipped to both buffers. Bytes per pixel
// come from each buffer's hostFormat; rows at pixels + y * rowBytes (rowBytes may be
// negative). Returns 0, or kHostKitBadArgument for an unknown format, formats of different
// sizes, rows shorter than the buffer's width or missing pixels.
int32_t copyRegion(const ImageBuffer &source, const ImageBuffer &destination,
                   const HostRect &sourceRect, const HostRect &destinationRect);

} // namespace hostkit
