// How large a picture or video frame the command line agrees to read. A file's header may
// claim any size (68 bytes of PNG can claim 30000x30000); the size is checked before anything
// is allocated, and for a video before any frame is decoded.
#pragma once

#include <cstdint>
#include <string>

namespace rgbcurves {

// 100 million pixels: a 10000x10000 picture, or the largest camera stills. Grading one in
// float takes about 5 GB (the file's values, the frame, its graded copy).
inline constexpr int64_t kDefaultMaxPixels = 100'000'000;

// Throws naming the file, its size and the limit when width x height is more than maxPixels;
// what names the thing measured, with its verb ("the picture is", "the video's frames are").
void checkPixelCount(const std::string &path, int64_t width, int64_t height, int64_t maxPixels,
                     const std::string &what = "the picture is");

} // namespace rgbcurves
