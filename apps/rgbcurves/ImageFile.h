// Still images through OpenImageIO, with their pixel values as the file stores them: no
// colour-space conversion and no premultiplying or unpremultiplying of alpha either way.
#pragma once

#include <string>

#include <OpenImageIO/imageio.h>

#include "apps/rgbcurves/Picture.h"
#include "apps/rgbcurves/PixelLimit.h"

namespace rgbcurves {

struct ImageFile {
  // 8-bit files as "bgra", 16-bit as "Bgra", float (and half, and 32-bit integer) as "BGra";
  // grey is spread over blue, green and red; a file without alpha reads as opaque.
  Picture picture;
  OIIO::ImageSpec spec; // the file's own description: channels, data type, metadata
  HostRatio pixelAspect{1, 1};
};

// The natural format of a file's data type, as above.
PixelFormatCode naturalFormat(const OIIO::TypeDesc &type);

// Refuses, before allocating, a picture of more than maxPixels pixels.
ImageFile readImage(const std::string &path, int64_t maxPixels = kDefaultMaxPixels);

// Writes picture to target in the layout of like: its channels (grey becomes RGB, since the
// curves may colour it), its data type and its metadata; verified as saveImage describes.
// Returns what saveImage says of the file, usually nothing.
std::string writeImage(const std::string &target, const Picture &picture, const ImageFile &like);

} // namespace rgbcurves
