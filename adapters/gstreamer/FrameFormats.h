// The negotiated video formats and the effect's pixel formats they are handed over in, each
// the same bytes (AYUV64 with its channels in the effect's order).
#pragma once

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/HostInterface.h"

namespace gstreamer_adapter {

// The caps the element takes and gives: BGRA, BGRA64_LE, VUYA in BT.601 or BT.709 and AYUV64
// in BT.601, every YUV format in video range (the effect's only YUV coding).
extern const char *const kElementCaps;

// The effect's format for a negotiated format, or 0 with why not in problem.
PixelFormatCode effectFormatFor(const GstVideoInfo &info, std::string &problem);

// AYUV64 keeps A, Y, U, V; the effect's 16-bit YUV keeps V, U, Y, A: the same four 16-bit
// words in the opposite order, so reversing them converts exactly either way. in and out may
// be the same row.
bool reversesChannels(GstVideoFormat format);
void reverseChannels16(const uint8_t *in, uint8_t *out, size_t pixelCount);

} // namespace gstreamer_adapter
