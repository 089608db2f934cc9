#include "hostkit/RegionCopy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hostkit/Host.h"

namespace hostkit {
namespace {

// A frame of one row steps past nothing, so its row distance (0 included) does not matter.
bool rowsFit(const ImageBuffer &buffer, int64_t bytesPerPixel) {
  return buffer.width >= 0 && buffer.height >= 0 &&
         (buffer.height <= 1 ||
          std::llabs(int64_t(buffer.rowBytes)) >= int64_t(buffer.width) * bytesPerPixel);
}

unsigned char *pixelAddress(const ImageBuffer &buffer, int64_t x, int64_t y,
                            int64_t bytesPerPixel) {
  return static_cast<unsigned char *>(buffer.pixels) + y * int64_t(buffer.rowBytes) +
         x * bytesPerPixel;
}

} // namespace

int32_t copyRegion(const ImageBuffer &source, const ImageBuffer &destination,
                   const HostRect &sourceRect, const HostRect &destinationRect) {
  const int64_t bytesPerPixel = HX_BytesPerPixel(source.hostFormat);
  if (bytesPerPixel == 0 || HX_BytesPerPixel(destination.hostFormat) != bytesPerPixel ||
      !rowsFit(source, bytesPerPixel) || !rowsFit(destination, bytesPerPixel)) {
    return kHostKitBadArgument;
  }
  // 64-bit throughout: rectangle corners may be anywhere in the 32-bit range.
  int64_t sourceX = sourceRect.left, sourceY = sourceRect.top;
  int64_t destinationX = destinationRect.left, destinationY = destinationRect.top;
  int64_t width = std::min(int64_t(sourceRect.right) - sourceRect.left,
                           int64_t(destinationRect.right) - destinationRect.left);
  int64_t height = std::min(int64_t(sourceRect.bottom) - sourceRect.top,
                            int64_t(destinationRect.bottom) - destinationRect.top);
  // Clip the leading edges, moving both corners together.
  int64_t skip = std::max({int64_t(0), -sourceX, -destinationX});
  sourceX += skip, destinationX += skip, width -= skip;
  skip = std::max({int64_t(0), -sourceY, -destinationY});
  sourceY += skip, destinationY += skip, height -= skip;
  width = std::min({width, source.width - sourceX, destination.width - destinationX});
  height = std::min({height, source.height - sourceY, destination.height - destinationY});
  if (width <= 0 || height <= 0) {
    return 0;
  }
  if (source.pixels == nullptr || destination.pixels == nullptr) {
    return kHostKitBadArgument;
  }

  const size_t rowLength = size_t(width * bytesPerPixel);
  // Within one buffer the regions may overlap: walk the rows from the end that the copy
  // moves away from.
  auto first = reinterpret_cast<uintptr_t>(pixelAddress(source, sourceX, sourceY, bytesPerPixel));
  auto target = reinterpret_cast<uintptr_t>(
      pixelAddress(destination, destinationX, destinationY, bytesPerPixel));
  bool destinationHigher = target > first;
  bool rowsAscend = source.rowBytes >= 0;
  bool backwards = destinationHigher == rowsAscend;
  for (int64_t step = 0; step < height; ++step) {
    int64_t row = backwards ? height - 1 - step : step;
    std::memmove(pixelAddress(destination, destinationX, destinationY + row, bytesPerPixel),
                 pixelAddress(source, sourceX, sourceY + row, bytesPerPixel), rowLength);
  }
  return 0;
}

} // namespace hostkit
