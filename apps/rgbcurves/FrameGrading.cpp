/*
 * Grades decoded video frames one at a time: each is converted to a packed BGRA picture, graded,
 * and converted to the encoder's pixel format with its timing and colour tags. chooseWorkingFormat
 * settles the depth of that picture and has to run before a FrameWorker is built, since the
 * constructor reads hostFormat. A worker keeps its grader and both scalers from frame to frame, so
 * grade must not run on one worker from two threads at once.
 */
#include "apps/rgbcurves/FrameGrading.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <stdexcept>
#include <string>

#include "apps/rgbcurves/LibavErrors.h"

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

// Grey formats have one or two components and give false, as RGB and unknown formats do;
// makeScaler then treats that side as full range.
bool isYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
  return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

// A scaler between a decoded or encoded format and the working BGRA, matrix and range set.
ScalerPtr makeScaler(const FrameLayout &layout, AVPixelFormat from, AVPixelFormat to,
                     AVColorRange yuvRange) {
  ScalerPtr scaler(sws_getContext(
      layout.width, layout.height, from, layout.width, layout.height, to,
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT,
      nullptr, nullptr, nullptr));
  if (!scaler)
    throw std::runtime_error(std::string("cannot convert video frames from ") +
                             av_get_pix_fmt_name(from) + " to " + av_get_pix_fmt_name(to));
  const int *matrix = sws_getCoefficients(swsColorSpace(layout.colorSpace, layout.height));
  const bool yuvFull = yuvRange == AVCOL_RANGE_JPEG;
  // A YUV side keeps its own matrix and range; the BGRA side is full range.
  const bool fromYuv = isYuv(from);
  const bool toYuv = isYuv(to);
  // The last three values are brightness, contrast and saturation in 16.16 fixed point: 0, 1.0 and
  // 1.0 leave the picture unadjusted.
  sws_setColorspaceDetails(scaler.get(), matrix, fromYuv ? yuvFull : 1, matrix, toYuv ? yuvFull : 1,
                           0, 1 << 16, 1 << 16);
  return scaler;
}

} // namespace

void chooseWorkingFormat(FrameLayout &layout, AVPixelFormat decoded) {
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoded);
  // The first component decides: a 10-bit source has 1024 levels, which 8-bit BGRA would cut to
  // 256, so it works in 16 bits. An 8-bit source leaves the layout as it came.
  if (d && d->comp[0].depth > 8) {
    layout.working = AV_PIX_FMT_BGRA64LE; // the host's "Bgra": 16-bit, little-endian here
    layout.hostFormat = kPixelFormatBGRA_16;
  }
}

FrameWorker::FrameWorker(const GradingSetup &setup, const FrameLayout &layout)
    : grader_(setup.library), layout_(layout),
      effectFormat_(setup.format ? setup.format : layout.hostFormat), look_(setup.look),
      timeline_(setup.timeline) {
  // Without a timeline the look is the same for the whole video and is set once; with one, grade
  // sets it for each frame.
  if (!timeline_)
    grader_.setLook(look_);
  grader_.setPixelAspect(setup.pixelAspect);
}

FramePtr FrameWorker::grade(const AVFrame &decoded) {
  // The scalers and the picture are sized from the layout, so a smaller frame would be read past
  // its last row.
  if (decoded.width != layout_.width || decoded.height != layout_.height)
    throw std::runtime_error("the video changes size from " + std::to_string(layout_.width) + "x" +
                             std::to_string(layout_.height) + " to " +
                             std::to_string(decoded.width) + "x" + std::to_string(decoded.height) +
                             " within the stream");
  const auto format = AVPixelFormat(decoded.format);
  // The decoded pixel format may change within a stream, so this scaler is rebuilt when it does.
  // The one for the output has two fixed formats and is made once.
  if (!toWorking_ || format != decodedFormat_) {
    toWorking_ = makeScaler(layout_, format, layout_.working, layout_.range);
    decodedFormat_ = format;
  }
  if (!fromWorking_)
    fromWorking_ = makeScaler(layout_, layout_.working, layout_.encoded, layout_.encodedRange);

  Picture picture(layout_.width, layout_.height, layout_.hostFormat);
  uint8_t *planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {picture.rowBytes(), 0, 0, 0};
  sws_scale(toWorking_.get(), decoded.data, decoded.linesize, 0, layout_.height, planes, strides);

  if (timeline_) {
    // Timeline time counts from the start of the stream: with startPts 100, a time base of 1/50
    // and pts 1100, seconds is 1000/50 = 20.
    const int64_t start = layout_.startPts == AV_NOPTS_VALUE ? 0 : layout_.startPts;
    const double seconds = double(decoded.pts - start) * av_q2d(layout_.timeBase);
    auto values = timeline_->valuesAt(seconds, layout_.frameRate);
    // The look goes after the timeline's values, so its assignments come later in the list.
    values.insert(values.end(), look_.begin(), look_.end());
    grader_.setLook(values);
  }
  const Picture graded = grader_.grade(picture, effectFormat_);

  FramePtr out = newFrame();
  out->format = layout_.encoded;
  out->width = layout_.width;
  out->height = layout_.height;
  // The buffer is sized from format, width and height, which therefore have to be set first.
  checkLibav(av_frame_get_buffer(out.get(), 0), "cannot allocate a video frame");
  const uint8_t *source[4] = {graded.pixels.data(), nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {graded.rowBytes(), 0, 0, 0};
  sws_scale(fromWorking_.get(), source, sourceStrides, 0, layout_.height, out->data, out->linesize);
  out->pts = decoded.pts;
  out->pkt_duration = decoded.pkt_duration;
  out->sample_aspect_ratio = decoded.sample_aspect_ratio;
  // The tag states the range that fromWorking_ was built with, which can differ from the decoded
  // frame's.
  out->color_range = layout_.encodedRange;
  out->colorspace = layout_.colorSpace;
  out->color_primaries = decoded.color_primaries;
  out->color_trc = decoded.color_trc;
  return out;
}

} // namespace rgbcurves
