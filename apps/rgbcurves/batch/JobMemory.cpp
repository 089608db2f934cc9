#include "apps/rgbcurves/batch/JobMemory.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace rgbcurves {

uint64_t pictureJobBytes(int64_t width, int64_t height, int sampleBytes) {
  // Measured: 25 bytes a pixel for 8-bit RGB, 38 for 16-bit.
  return uint64_t(width) * uint64_t(height) * uint64_t(8 + 16 * std::max(1, sampleBytes));
}

uint64_t videoJobBytes(int64_t width, int64_t height, AVPixelFormat decoded, int threads,
                       int64_t frames) {
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoded);
  const int deep = d && d->comp[0].depth > 8 ? 2 : 1;
  const int size = av_image_get_buffer_size(decoded, int(std::min<int64_t>(width, 1 << 14)), 1, 1);
  const double decodedPerPixel =
      size > 0 ? double(size) / double(std::min<int64_t>(width, 1 << 14)) : 8.0;
  // One frame's buffers: decoded, the effect's input and output in 8- or 16-bit BGRA, and the
  // encoder's copy (taken as large as the decoded one).
  const double frameBytes = double(pixels) * (2 * decodedPerPixel + 8.0 * deep);
  // Measured at 1080p: about 4 such sets and one more per frame graded, to some 40 frames;
  // each thread keeps two frames in flight.
  const int64_t seen = frames > 0 ? std::min<int64_t>(frames, 40) : 40;
  return uint64_t(frameBytes * double(4 + 2 * std::max(1, threads) + seen));
}

} // namespace rgbcurves
