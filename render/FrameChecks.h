// What the render command checks of its two frames before it reads or writes a pixel. The
// host's records are all the effect knows of the memory behind them, so a record that does
// not describe rows the effect can walk is refused, not trusted.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

// The row distances the pipeline steps by, once the frames are found sound.
struct RowDistances {
  int32_t source;
  int32_t destination;
};

// Whether the part that both frames hold (from their first pixels) can be read from input
// and written to output, both in format, given that the host says the input is inputFormat.
// Returns null when it can, with rows set; otherwise why not, as a message for the host.
// Frames of no pixels pass as nothing to do. A frame of one row may have any row distance,
// 0 included, since nothing steps past its first row.
const char *checkFrames(const ImageBuffer &input, PixelFormatCode inputFormat,
                        const ImageBuffer &output, PixelFormatCode format, RowDistances *rows);

} // namespace HXFilter
