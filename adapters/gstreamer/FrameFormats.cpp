/*
 * Matches negotiated GStreamer video to the pixel formats the effect renders. The caps string
 * lists what may be negotiated, and effectFormatFor maps the result to the effect's code or
 * explains why it cannot. Where reversesChannels answers true, the rows also need
 * reverseChannels16, since the code alone does not put their channels in the effect's order.
 */
#include "adapters/gstreamer/FrameFormats.h"

#include <cstring>

namespace gstreamer_adapter {

#define RGBCURVES_SIZES                                                                            \
  "width=(int)[1,2147483647], height=(int)[1,2147483647], framerate=(fraction)[0/1,2147483647/1]"
const char *const kElementCaps =
    "video/x-raw, format=(string){BGRA, BGRA64_LE}, " RGBCURVES_SIZES "; "
    "video/x-raw, format=(string)VUYA, colorimetry=(string){bt601, bt709}, " RGBCURVES_SIZES "; "
    "video/x-raw, format=(string)AYUV64, colorimetry=(string)bt601, " RGBCURVES_SIZES;
#undef RGBCURVES_SIZES

namespace {

bool videoRange(const GstVideoInfo &info, std::string &problem) {
  if (info.colorimetry.range == GST_VIDEO_COLOR_RANGE_16_235)
    return true;
  problem = "YUV video must be in video range (16-235) for the effect; put videoconvert before "
            "the element";
  return false;
}

} // namespace

// problem is written only together with a return of 0; on success it keeps whatever it held.
PixelFormatCode effectFormatFor(const GstVideoInfo &info, std::string &problem) {
  const GstVideoColorMatrix matrix = info.colorimetry.matrix;
  switch (GST_VIDEO_INFO_FORMAT(&info)) {
  case GST_VIDEO_FORMAT_BGRA:
    return kPixelFormatBGRA_8;
  case GST_VIDEO_FORMAT_BGRA64_LE:
    return kPixelFormatBGRA_16;
  case GST_VIDEO_FORMAT_VUYA:
    // The range is tested before the matrix, so a frame that fails both is reported for its range.
    if (!videoRange(info, problem))
      return 0;
    if (matrix == GST_VIDEO_COLOR_MATRIX_BT601)
      return kPixelFormatVUYA601_8;
    if (matrix == GST_VIDEO_COLOR_MATRIX_BT709)
      return kPixelFormatVUYA709_8;
    problem = "VUYA must use the BT.601 or BT.709 matrix";
    return 0;
  case GST_VIDEO_FORMAT_AYUV64:
    if (!videoRange(info, problem))
      return 0;
    if (matrix == GST_VIDEO_COLOR_MATRIX_BT601)
      return kPixelFormatVUYA601_16;
    problem = "AYUV64 must use the BT.601 matrix (the effect's only 16-bit YUV)";
    return 0;
  default:
    problem = std::string("format ") + GST_VIDEO_INFO_NAME(&info) +
              " is not one the element takes (BGRA, BGRA64_LE, VUYA, AYUV64)";
    return 0;
  }
}

bool reversesChannels(GstVideoFormat format) {
  return format == GST_VIDEO_FORMAT_AYUV64;
}

// A pixel is 8 bytes. Its four words are copied out before the first is written back, which is
// what lets in and out be the same row. Words A, Y, U, V leave as V, U, Y, A, and a second pass
// restores them.
void reverseChannels16(const uint8_t *in, uint8_t *out, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    uint16_t words[4];
    std::memcpy(words, in + 8 * i, 8);
    const uint16_t reversed[4] = {words[3], words[2], words[1], words[0]};
    std::memcpy(out + 8 * i, reversed, 8);
  }
}

} // namespace gstreamer_adapter
