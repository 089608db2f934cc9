// Arrays as numpy lays them out (height x width x 3 or 4 channels, any byte strides, RGB(A) or
// BGR(A)) copied to and from the host side's pictures. Knows nothing of Python.
#pragma once

#include <cstdint>

#include "apps/rgbcurves/pictures/Picture.h"

namespace rgbcurves::python {

enum class SampleType { UInt8, UInt16, Float32 };
enum class ChannelOrder { Rgb, Bgr };

struct ArrayView {
  void *data = nullptr; // element [0, 0, 0]
  int64_t height = 0;
  int64_t width = 0;
  int64_t channels = 0;    // 3 or 4
  int64_t strides[3] = {}; // in bytes; any sign, no alignment assumed
  SampleType type = SampleType::UInt8;
};

// The pixel format the command line reads such samples in: bgra, Bgra or BGra. The effect
// sees the values as stored, as it does for a picture file.
PixelFormatCode formatOf(SampleType type);

// The array as a picture of that format; three channels read as opaque. Throws for an empty
// array or one too large for a frame.
Picture pictureFromArray(const ArrayView &array, ChannelOrder order);

// Writes picture (of the array's format and size) into the array; a three-channel array
// leaves out alpha.
void pictureToArray(const Picture &picture, const ArrayView &array, ChannelOrder order);

} // namespace rgbcurves::python
