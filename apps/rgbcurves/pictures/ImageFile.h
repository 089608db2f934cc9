// Still images through OpenImageIO, with their pixel values as the file stores them: no
// colour-space conversion and no premultiplying or unpremultiplying of alpha either way.
#pragma once

#include <optional>
#include <string>

#include <OpenImageIO/imageio.h>

#include "apps/rgbcurves/pictures/Picture.h"
#include "apps/rgbcurves/pictures/PixelLimit.h"

namespace rgbcurves {

struct ImageFile {
  // 8-bit files as "bgra", 16-bit as "Bgra", float (and half, and 32-bit integer) as "BGra";
  // grey is spread over blue, green and red; a file without alpha reads as opaque.
  Picture picture;
  OIIO::ImageSpec spec; // the file's own description: channels, data type, metadata
  HostRatio pixelAspect{1, 1};
  // Metadata read but left out of spec because it cannot be written back faithfully, as a
  // phrase ("the Canon maker note (12 fields)"); empty when nothing was.
  std::string leftOutMetadata;
};

// The natural format of a file's data type, as above.
PixelFormatCode naturalFormat(const OIIO::TypeDesc &type);

// Refuses, before allocating, a picture of more than maxPixels pixels.
ImageFile readImage(const std::string &path, int64_t maxPixels = kDefaultMaxPixels);

// The JPEG quality of a written picture unless a command is told another.
inline constexpr int kDefaultJpegQuality = 95;

// Whether path's extension (in any case) is one a picture reader of the image library claims.
bool hasPictureExtension(const std::string &path);

// Whether the writer for path's extension writes JPEG.
bool isJpegPath(const std::string &path);

// Writes picture to target in the layout of like: its channels (grey becomes RGB, since the
// curves may colour it), its data type and its metadata; verified as saveImage describes. A
// JPEG target is written at jpegQuality, else at kDefaultJpegQuality: every command that writes
// pictures (render, batch, the editor's downloads) comes here, so they write the same bytes.
// Returns what saveImage says of the file, usually nothing.
std::string writeImage(const std::string &target, const Picture &picture, const ImageFile &like,
                       std::optional<int> jpegQuality = std::nullopt);

} // namespace rgbcurves
