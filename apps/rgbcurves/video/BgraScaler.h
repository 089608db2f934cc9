// The one conversion between video frames and the BGRA the effect grades: the YUV side with
// its own matrix and range, the BGRA side full range, bit-exact so that every caller (render,
// the editor's frame preview) hands the effect the same pixels.
#pragma once

#include "apps/rgbcurves/video/LibavObjects.h"

namespace rgbcurves {

bool isYuv(AVPixelFormat format);

// A scaler from one format to the other at one size; the matrix is the frames' colour space
// (untagged: BT.709 for HD, BT.601 below it) and yuvRange the range of the YUV side.
ScalerPtr makeBgraScaler(int width, int height, AVPixelFormat from, AVPixelFormat to,
                         AVColorSpace colorSpace, AVColorRange yuvRange);

} // namespace rgbcurves
