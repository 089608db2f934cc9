// Writing a picture file so that success means a good file: the image is encoded in memory
// (the library does not write to the disk, so it cannot fail there unnoticed or end the
// process on a full disk), written with every write checked, read back from the disk in full and
// compared with what was meant, and only then moved into place.
#pragma once

#include <string>

#include <OpenImageIO/imageio.h>

namespace rgbcurves {

// pixels: interleaved, spec.nchannels per pixel, of pixelType (converted to spec.format in
// the file), rows top to bottom. The file type follows target's extension. Throws a one-line
// message naming target; on failure an earlier file of that name stays as it was.
// The Exif orientation of spec is kept where the format holds one (PNG's in an eXIf chunk);
// elsewhere the pixels are turned upright, and the clause returned says so (else it is empty).
std::string saveImage(const std::string &target, const OIIO::ImageSpec &spec,
                      OIIO::TypeDesc pixelType, const void *pixels);

// Throws unless path's extension names an image type OpenImageIO writes.
void checkImageOutputPath(const std::string &path);

} // namespace rgbcurves
