#include "apps/rgbcurves/pictures/ImageSaving.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "apps/rgbcurves/output/OutputFile.h"
#include "apps/rgbcurves/pictures/PngOrientation.h"
#include "apps/rgbcurves/pictures/QuietStderr.h"

namespace rgbcurves {
namespace {

// This OpenImageIO's TIFF writer, given an I/O proxy, leaves out the image's size when it adds
// its Exif directory (any metadata, such as a PNG's colour space, brings one): the file does not
// open again. Written by name, into the temporary file, it is sound.
bool writesByNameOnly(const OIIO::ImageOutput &output) {
  return std::string_view(output.format_name()) == "tiff";
}

// The Exif orientation, 1 (upright) when there is none.
int orientationOf(const OIIO::ImageSpec &spec) {
  return spec.get_int_attribute("Orientation", 1);
}

void encode(OutputFile &file, const OIIO::ImageSpec &spec, OIIO::TypeDesc pixelType,
            const void *pixels) {
  const std::string &target = file.target();
  auto output = OIIO::ImageOutput::create(target);
  if (!output)
    throw std::runtime_error(target + ": cannot write an image of this type: " + OIIO::geterror());
  std::vector<unsigned char> bytes;
  OIIO::Filesystem::IOVecOutput memory(bytes);
  const bool byName = writesByNameOnly(*output);
  // Written by name, the system's reason says more than the writer's message, which would name
  // the hidden temporary file.
  auto failure = [&] {
    const std::string reason = byName && errno != 0 ? std::strerror(errno) : output->geterror();
    return std::runtime_error(target + ": cannot write the image: " + reason);
  };
  errno = 0;
  const bool opened = byName ? output->open(file.temporaryPath(), spec)
                             : output->set_ioproxy(&memory) && output->open(target, spec);
  if (!opened)
    throw failure();
  // Only the results count here: the TIFF writer leaves a spurious error about its Exif
  // directory on files it writes through a proxy. What the writers do not report, the reading
  // back finds.
  const bool written = output->write_image(pixelType, pixels);
  if (!written || !output->close())
    throw failure();
  if (std::string_view(output->format_name()) == "png")
    addPngOrientation(bytes, orientationOf(spec));
  if (!byName)
    file.write(bytes.data(), bytes.size());
}

std::string shape(int width, int height, int channels) {
  return std::to_string(width) + "x" + std::to_string(height) + " with " +
         std::to_string(channels) + " channels";
}

// The written file decodes completely, without the reader noting an error, into the size and
// channels that were written. Returns the orientation it reads back with, 0 for one it does not
// keep faithfully.
int verify(const std::string &path, const std::string &target, const OIIO::ImageSpec &spec) {
  auto input = OIIO::ImageInput::open(path);
  if (!input)
    throw std::runtime_error(target + ": the written file does not read back: " + OIIO::geterror());
  const OIIO::ImageSpec &found = input->spec();
  // A writer that swaps the sides for a turned orientation (DPX's) keeps it unfaithfully: the
  // caller turns the pixels instead.
  if (orientationOf(spec) >= 5 && found.width == spec.height && found.height == spec.width &&
      found.width != found.height && found.nchannels == spec.nchannels)
    return 0;
  if (found.width != spec.width || found.height != spec.height || found.nchannels != spec.nchannels)
    throw std::runtime_error(target + ": the written file reads back as " +
                             shape(found.width, found.height, found.nchannels) + ", expected " +
                             shape(spec.width, spec.height, spec.nchannels));
  std::vector<float> values(found.image_pixels() * std::size_t(found.nchannels));
  const bool read =
      input->read_image(0, 0, 0, found.nchannels, OIIO::TypeDesc::FLOAT, values.data());
  if (!read || input->has_error())
    throw std::runtime_error(target +
                             ": the written file does not read back: " + input->geterror());
  return orientationOf(found);
}

// Encodes, reads back and moves into place; false, with nothing moved, when the file does not
// keep the orientation asked for.
bool write(const std::string &target, const OIIO::ImageSpec &spec, OIIO::TypeDesc pixelType,
           const void *pixels) {
  OutputFile output(target);
  int kept = 1;
  {
    const QuietStderr quiet(target);
    encode(output, spec, pixelType, pixels);
    kept = verify(output.temporaryPath(), target, spec);
  }
  if (kept != orientationOf(spec))
    return false;
  output.commit();
  return true;
}

} // namespace

std::string saveImage(const std::string &target, const OIIO::ImageSpec &spec,
                      OIIO::TypeDesc pixelType, const void *pixels) {
  if (write(target, spec, pixelType, pixels))
    return {};
  // A format with no orientation of its own (BMP, Targa, PNM, ...): the pixels are turned as a
  // viewer would show them, and the file says upright.
  OIIO::ImageSpec asGiven = spec;
  asGiven.set_format(pixelType);
  const OIIO::ImageBuf given(asGiven, const_cast<void *>(pixels));
  const OIIO::ImageBuf upright = OIIO::ImageBufAlgo::reorient(given);
  if (upright.has_error())
    throw std::runtime_error(target + ": cannot turn the picture upright: " + upright.geterror());
  OIIO::ImageSpec turned = upright.spec();
  turned.set_format(spec.format);
  turned.attribute("Orientation", 1);
  if (!write(target, turned, pixelType, upright.localpixels()))
    throw std::runtime_error(target + ": the written file reads back turned");
  auto output = OIIO::ImageOutput::create(target);
  return "turned the picture upright: the " +
         std::string(output ? output->format_name() : "output") + " format keeps no orientation";
}

void checkImageOutputPath(const std::string &path) {
  if (!OIIO::ImageOutput::create(path)) {
    OIIO::geterror(); // cleared: the message below says it better
    throw std::runtime_error(path + ": no image type goes by the extension \"" +
                             std::filesystem::path(path).extension().string() +
                             "\" (expected .png, .tif, .exr, .jpg, .dpx...)");
  }
}

} // namespace rgbcurves
