// Pictures the tests make and read back through OpenImageIO, and the in-process render that
// says what rgbcurves must have written: the same pixels through the host kit, by hand.
#pragma once

#include <string>
#include <vector>

#include <OpenImageIO/imageio.h>

#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace clitest {

// Interleaved file channels, values as floats on the file's own scale (0..255, 0..65535 or
// float), row by row.
struct FilePixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  OIIO::TypeDesc type;
  std::vector<float> values;
  bool operator==(const FilePixels &) const = default;
};

// A deterministic pattern of odd size: every code level is hit often, alpha varies (so that
// any premultiplying would show), and float pictures go below 0 and above 1.
FilePixels makePattern(int width, int height, int channels, OIIO::TypeDesc type, unsigned seed);

// orientation: the Exif orientation the file claims (1, upright: none).
void writePicture(const std::string &path, const FilePixels &pixels, float pixelAspect = 1.0f,
                  int orientation = 1);
FilePixels readPicture(const std::string &path); // in the file's own type, all channels

// What the effect makes of pixels with the look, rendered in process through the host kit:
// the file channels as BGRA in their natural format ("bgra", "Bgra", "BGra"), converted to
// format for the effect and back, and returned as file channels (grey becomes RGB).
FilePixels renderInProcess(const FilePixels &pixels, const std::vector<std::string> &presetFiles,
                           const std::vector<std::string> &setItems, PixelFormatCode format = 0,
                           HostRatio pixelAspect = {1, 1});

} // namespace clitest
