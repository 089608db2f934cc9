/*
 * Builds a libswscale context that converts frames between two pixel formats at one size.
 * makeBgraScaler allocates the context, maps the colour space tag to a coefficient table through
 * swsColorSpace, and sets the range of each side, with isYuv deciding which side takes the
 * caller's range.
 */
#include "apps/rgbcurves/video/BgraScaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <stdexcept>
#include <string>

namespace rgbcurves {
namespace {

int swsColorSpace(AVColorSpace space, int height) {
  switch (space) {
  case AVCOL_SPC_BT709:
    return SWS_CS_ITU709;
  case AVCOL_SPC_FCC:
    return SWS_CS_FCC;
  case AVCOL_SPC_SMPTE240M:
    return SWS_CS_SMPTE240M;
  case AVCOL_SPC_BT2020_NCL:
  case AVCOL_SPC_BT2020_CL:
    return SWS_CS_BT2020;
  case AVCOL_SPC_BT470BG:
  case AVCOL_SPC_SMPTE170M:
    return SWS_CS_ITU601;
  default:
    // Untagged: what players assume, BT.709 for HD and BT.601 below it.
    return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

} // namespace

// Grey formats, with one or two components, count as not YUV; an unknown format has no descriptor
// and gives false.
bool isYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
  return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

ScalerPtr makeBgraScaler(int width, int height, AVPixelFormat from, AVPixelFormat to,
                         AVColorSpace colorSpace, AVColorRange yuvRange) {
  ScalerPtr scaler(sws_getContext(width, height, from, width, height, to,
                                  SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr,
                                  nullptr, nullptr));
  if (!scaler)
    throw std::runtime_error(std::string("cannot convert video frames from ") +
                             av_get_pix_fmt_name(from) + " to " + av_get_pix_fmt_name(to));
  const int *matrix = sws_getCoefficients(swsColorSpace(colorSpace, height));
  // Only the JPEG tag means full range; an unspecified range is taken as limited.
  const bool yuvFull = yuvRange == AVCOL_RANGE_JPEG;
  // A YUV side keeps its own matrix and range; the BGRA side is full range.
  const bool fromYuv = isYuv(from);
  const bool toYuv = isYuv(to);
  // Brightness 0 leaves the picture as it is, and 1 << 16 is 1.0 in 16.16 fixed point for contrast
  // and saturation.
  sws_setColorspaceDetails(scaler.get(), matrix, fromYuv ? yuvFull : 1, matrix, toYuv ? yuvFull : 1,
                           0, 1 << 16, 1 << 16);
  return scaler;
}

} // namespace rgbcurves
