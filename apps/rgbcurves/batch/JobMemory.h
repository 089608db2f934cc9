// What one graded input takes in memory at its peak, estimated from its frame size and
// format before any pixels are read, for a batch's memory budget. Fitted to measured peaks
// (less the program's own, about 140 MiB) and rounded up; an estimate, not a bound.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace rgbcurves {

// A picture of sampleBytes per value (1, 2 or 4): the file's values, the picture, its graded
// copy and the encoded file.
uint64_t pictureJobBytes(int64_t width, int64_t height, int sampleBytes);

// A video decoded as decoded, graded threads frames at once, of about frames frames (0:
// unknown): the frames in flight and the buffers the decoder, the effect and the encoder keep.
uint64_t videoJobBytes(int64_t width, int64_t height, AVPixelFormat decoded, int threads,
                       int64_t frames);

} // namespace rgbcurves
