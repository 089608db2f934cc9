/*
 * Builds pictures in memory and converts them between pixel formats. convertPicture chooses
 * between a copy, one pass and two passes; each pass goes through convertRows, which translates
 * both formats into the conversion library's numbers and turns a failure result into an exception.
 */
#include "apps/rgbcurves/pictures/Picture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "imaging/ImageConversion.h"

namespace rgbcurves {
namespace {

int32_t rendererFormat(PixelFormatCode code) {
  const int32_t number = BEToIRPixelFormat(SDKToBEPixelFormat(code));
  if (number == kIRFormatInvalid)
    throw std::runtime_error("pixel format \"" + hostkit::formatName(code) +
                             "\" is not one of the eight the conversion library knows");
  return number;
}

// destination must already have source's width and height: only source's size is passed to the
// library, while each side brings its own row distance.
void convertRows(const Picture &source, Picture &destination) {
  const int32_t result =
      IR_Convert(source.pixels.data(), source.rowBytes(), rendererFormat(source.format),
                 destination.pixels.data(), destination.rowBytes(),
                 rendererFormat(destination.format), source.width, source.height, 4);
  if (result != kIRResultSuccess)
    throw std::runtime_error("converting pixels from \"" + hostkit::formatName(source.format) +
                             "\" to \"" + hostkit::formatName(destination.format) +
                             "\" failed with result " + std::to_string(result));
}

} // namespace

// A negative height counts as zero rows: cast to size_t as it is, -1 would ask for an enormous
// buffer.
Picture::Picture(int32_t w, int32_t h, PixelFormatCode f)
    : width(w), height(h), format(f),
      pixels(std::size_t(hostkit::packedRowBytes(w, f)) * std::size_t(std::max(h, 0))) {
  if (HX_BytesPerPixel(f) == 0)
    throw std::runtime_error("unknown pixel format \"" + hostkit::formatName(f) + "\"");
}

hostkit::Frame Picture::frame() {
  return {pixels.data(), rowBytes(), width, height, format};
}

Picture convertPicture(const Picture &source, PixelFormatCode format) {
  if (source.format == format)
    return source;
  Picture destination(source.width, source.height, format);
  // With float on either side one pass is enough; between two other formats, working holds the
  // float values in the middle.
  if (source.format == kPixelFormatBGRA_Float || format == kPixelFormatBGRA_Float) {
    convertRows(source, destination);
    return destination;
  }
  Picture working(source.width, source.height, kPixelFormatBGRA_Float);
  convertRows(source, working);
  convertRows(working, destination);
  return destination;
}

} // namespace rgbcurves
