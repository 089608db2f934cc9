/*
 * Sizes the area both frames share, then tests the input's rows and after them the output's
 * against it. The first failure ends the checks and its message is returned. The row distances are
 * final only when the result is null.
 */
#include "render/FrameChecks.h"

#include <algorithm>
#include <cstdlib>

namespace HXFilter {

namespace {

// The row distance to step by, or a reason why rows of rowLength bytes cannot be walked.
const char *checkRows(const ImageBuffer &frame, int32_t height, int64_t rowLength,
                      int64_t channelBytes, int32_t *rowBytes) {
  if (frame.pixels == nullptr)
    return "RGBCurves: a frame has no pixels.";
  // Channels of 16 bits and floats are read as such: their rows must start aligned.
  if (reinterpret_cast<std::uintptr_t>(frame.pixels) % std::uintptr_t(channelBytes) != 0)
    return "RGBCurves: a frame's first pixel is not aligned to its channels.";
  if (height == 1) {
    *rowBytes =
        frame.rowBytes != 0 ? frame.rowBytes : int32_t(std::min<int64_t>(rowLength, INT32_MAX));
    return nullptr;
  }
  if (frame.rowBytes % channelBytes != 0)
    return "RGBCurves: a frame's row distance is not a multiple of its channel size.";
  // The distance may be negative, so its magnitude counts: 1920 pixels of 4 bytes need 7680 either
  // way. Widening first keeps INT32_MIN representable.
  if (std::llabs(int64_t(frame.rowBytes)) < rowLength)
    return "RGBCurves: a frame's rows are shorter than its width.";
  *rowBytes = frame.rowBytes;
  return nullptr;
}

} // namespace

const char *checkFrames(const ImageBuffer &input, PixelFormatCode inputFormat,
                        const ImageBuffer &output, PixelFormatCode format, RowDistances *rows) {
  // Set before the early return, so frames without pixels still hand back the host's distances.
  rows->source = input.rowBytes;
  rows->destination = output.rowBytes;
  const int32_t width = std::min(std::max(input.width, 0), std::max(output.width, 0));
  const int32_t height = std::min(std::max(input.height, 0), std::max(output.height, 0));
  if (width == 0 || height == 0)
    return nullptr;
  if (inputFormat != format)
    return "RGBCurves: the input frame's pixel format is not the output's.";
  const int64_t pixelBytes = HX_BytesPerPixel(format);
  const int64_t rowLength = int64_t(width) * pixelBytes;
  // A pixel has four channels, so 16-byte pixels give 4-byte channels.
  if (const char *why = checkRows(input, height, rowLength, pixelBytes / 4, &rows->source))
    return why;
  return checkRows(output, height, rowLength, pixelBytes / 4, &rows->destination);
}

} // namespace HXFilter
