// The pictures the effect sees in a video: decoded frames converted to 8-bit or 16-bit BGRA
// by the source's depth, in the full range, with the source's YUV matrix undone exactly as
// the encoder's conversion redoes it, graded, and converted to the encoder's format.
#pragma once

#include <memory>
#include <vector>

#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/video/LibavObjects.h"
#include "apps/rgbcurves/video/RgbaPlanes.h"
#include "presets/Timeline.h"

namespace rgbcurves {

struct FrameLayout {
  AVPixelFormat working = AV_PIX_FMT_BGRA; // what the scalers produce and take
  PixelFormatCode hostFormat = kPixelFormatBGRA_8;
  AVPixelFormat encoded = AV_PIX_FMT_NONE;
  AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED; // of the decoded frames
  AVColorRange encodedRange = AVCOL_RANGE_UNSPECIFIED;
  int width = 0;
  int height = 0;
  // The source's pixel shape and field order, kept on every graded frame: decoders of some
  // codecs (ProRes, VP9) leave the shape to the container and give 0:1 or 1:1 on frames.
  AVRational sampleAspect{0, 1};
  bool interlaced = false;
  bool topFieldFirst = false;
  // The clock of presentation times, for timelines.
  AVRational timeBase{1, 1};
  int64_t startPts = AV_NOPTS_VALUE;
  double frameRate = 0;
};

// The working format for a source of this pixel format: 16-bit BGRA above 8 bits.
void chooseWorkingFormat(FrameLayout &layout, AVPixelFormat decoded);

struct GradingSetup {
  std::shared_ptr<hostkit::EffectLibrary> library;
  std::vector<presets::Assignment> look;
  PixelFormatCode format = 0; // the effect's format; 0: the layout's host format
  std::shared_ptr<const presets::Timeline> timeline;
  HostRatio pixelAspect{1, 1};
};

// One grading thread: its own effect instance and scalers.
class FrameWorker {
public:
  FrameWorker(const GradingSetup &setup, const FrameLayout &layout);
  FramePtr grade(const AVFrame &decoded);

private:
  Grader grader_;
  FrameLayout layout_;
  PixelFormatCode effectFormat_;
  std::vector<presets::Assignment> look_;
  std::shared_ptr<const presets::Timeline> timeline_;
  Picture picture_; // the decoded frame as the effect sees it
  Picture graded_;
  std::unique_ptr<RgbaPlanes> planes_; // between the scalers and 16-bit pictures
  ScalerPtr toWorking_;
  ScalerPtr fromWorking_;
  AVPixelFormat decodedFormat_ = AV_PIX_FMT_NONE;
};

} // namespace rgbcurves
