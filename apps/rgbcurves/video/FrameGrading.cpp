#include "apps/rgbcurves/video/FrameGrading.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <stdexcept>
#include <string>

#include "apps/rgbcurves/video/BgraScaler.h"
#include "apps/rgbcurves/video/LibavErrors.h"
#include "apps/rgbcurves/video/RgbaPlanes.h"

namespace rgbcurves {
namespace {

ScalerPtr makeScaler(const FrameLayout &layout, AVPixelFormat from, AVPixelFormat to,
                     AVColorRange yuvRange) {
  return makeBgraScaler(layout.width, layout.height, from, to, layout.colorSpace, yuvRange);
}

// The scalers' vector code reads and writes whole blocks of pixels, past the end of the
// last row of a width that is no multiple of the block: room for it after the picture.
constexpr std::size_t kScalerSlackBytes = 4096;

Picture withScalerSlack(const FrameLayout &layout) {
  Picture picture(layout.width, layout.height, layout.hostFormat);
  picture.pixels.resize(picture.pixels.size() + kScalerSlackBytes);
  return picture;
}

} // namespace

void chooseWorkingFormat(FrameLayout &layout, AVPixelFormat decoded) {
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoded);
  if (d && d->comp[0].depth > 8) {
    layout.working = AV_PIX_FMT_BGRA64LE; // the host's "Bgra": 16-bit, little-endian here
    layout.hostFormat = kPixelFormatBGRA_16;
  }
}

FrameWorker::FrameWorker(const GradingSetup &setup, const FrameLayout &layout)
    : grader_(setup.library), layout_(layout),
      effectFormat_(setup.format ? setup.format : layout.hostFormat), look_(setup.look),
      timeline_(setup.timeline) {
  if (!timeline_)
    grader_.setLook(look_);
  grader_.setPixelAspect(setup.pixelAspect);
}

FramePtr FrameWorker::grade(const AVFrame &decoded) {
  // The reader refuses frames of another size (naming the file) before they come here.
  if (decoded.width != layout_.width || decoded.height != layout_.height)
    throw std::logic_error("a frame of another size reached the grading");
  const auto format = AVPixelFormat(decoded.format);
  // 16-bit pictures go through planes, which libswscale's vector code converts.
  const bool planar = layout_.working == AV_PIX_FMT_BGRA64LE;
  const AVPixelFormat scaled = planar ? AV_PIX_FMT_GBRAP16 : layout_.working;
  if (planar && !planes_)
    planes_ = std::make_unique<RgbaPlanes>(layout_.width, layout_.height);
  if (!toWorking_ || format != decodedFormat_) {
    toWorking_ = makeScaler(layout_, format, scaled, layout_.range);
    decodedFormat_ = format;
  }
  if (!fromWorking_)
    fromWorking_ = makeScaler(layout_, scaled, layout_.encoded, layout_.encodedRange);

  // Both pictures are kept from frame to frame: fresh ones of a frame's size come from the
  // kernel's zeroed pages every time.
  Picture &picture = picture_;
  if (picture.pixels.empty())
    picture = withScalerSlack(layout_);
  // The effect's result in the same format reuses this one, slack and all.
  if (graded_.pixels.empty() && effectFormat_ == layout_.hostFormat)
    graded_ = withScalerSlack(layout_);
  if (planar) {
    sws_scale(toWorking_.get(), decoded.data, decoded.linesize, 0, layout_.height, planes_->data(),
              planes_->strides());
    planes_->toPacked(picture);
  } else {
    uint8_t *planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {picture.rowBytes(), 0, 0, 0};
    sws_scale(toWorking_.get(), decoded.data, decoded.linesize, 0, layout_.height, planes, strides);
  }

  if (timeline_) {
    const int64_t start = layout_.startPts == AV_NOPTS_VALUE ? 0 : layout_.startPts;
    const double seconds = double(decoded.pts - start) * av_q2d(layout_.timeBase);
    auto values = timeline_->valuesAt(seconds, layout_.frameRate);
    values.insert(values.end(), look_.begin(), look_.end());
    grader_.setLook(values);
  }
  grader_.gradeInto(picture, effectFormat_, graded_);
  if (effectFormat_ != layout_.hostFormat) // converted back into a picture of its own
    graded_.pixels.resize(graded_.pixels.size() + kScalerSlackBytes);
  const Picture &graded = graded_;

  FramePtr out = newFrame();
  out->format = layout_.encoded;
  out->width = layout_.width;
  out->height = layout_.height;
  checkLibav(av_frame_get_buffer(out.get(), 0), "cannot allocate a video frame");
  if (planar) {
    planes_->fromPacked(graded);
    sws_scale(fromWorking_.get(), planes_->data(), planes_->strides(), 0, layout_.height, out->data,
              out->linesize);
  } else {
    const uint8_t *source[4] = {graded.pixels.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {graded.rowBytes(), 0, 0, 0};
    sws_scale(fromWorking_.get(), source, sourceStrides, 0, layout_.height, out->data,
              out->linesize);
  }
  out->pts = decoded.pts;
  out->pkt_duration = decoded.pkt_duration;
  out->sample_aspect_ratio = layout_.sampleAspect;
  out->interlaced_frame = decoded.interlaced_frame || layout_.interlaced;
  out->top_field_first = decoded.interlaced_frame ? decoded.top_field_first : layout_.topFieldFirst;
  out->color_range = layout_.encodedRange;
  out->colorspace = layout_.colorSpace;
  out->color_primaries = decoded.color_primaries;
  out->color_trc = decoded.color_trc;
  return out;
}

} // namespace rgbcurves
