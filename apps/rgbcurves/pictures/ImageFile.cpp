#include "apps/rgbcurves/pictures/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "apps/rgbcurves/pictures/ImageSaving.h"
#include "apps/rgbcurves/pictures/QuietStderr.h"

namespace rgbcurves {
namespace {

// File channels (interleaved, n per pixel) to B, G, R, A.
template <typename T> void toBGRA(const T *file, int channels, Picture &picture) {
  T *out = reinterpret_cast<T *>(picture.pixels.data());
  const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    const T *in = file + i * std::size_t(channels);
    if (channels <= 2) {
      out[0] = out[1] = out[2] = in[0];
      out[3] = channels == 2 ? in[1] : opaque<T>();
    } else {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = channels == 4 ? in[3] : opaque<T>();
    }
  }
}

// B, G, R, A to the output's RGB or RGBA.
template <typename T> std::vector<T> fromBGRA(const Picture &picture, int channels) {
  const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
  std::vector<T> file(count * std::size_t(channels));
  const T *in = reinterpret_cast<const T *>(picture.pixels.data());
  for (std::size_t i = 0; i < count; ++i, in += 4) {
    T *out = file.data() + i * std::size_t(channels);
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (channels == 4)
      out[3] = in[3];
  }
  return file;
}

HostRatio ratioOf(float aspect) {
  if (!(aspect > 0) || !std::isfinite(aspect))
    return {1, 1};
  constexpr uint32_t kDenominator = 1000000;
  const auto numerator = static_cast<int64_t>(std::llround(double(aspect) * kDenominator));
  const int64_t divisor = std::gcd(numerator, int64_t{kDenominator});
  return {int32_t(numerator / divisor), uint32_t(kDenominator / divisor)};
}

OIIO::TypeDesc storageType(PixelFormatCode format) {
  switch (format) {
  case kPixelFormatBGRA_8:
    return OIIO::TypeDesc::UINT8;
  case kPixelFormatBGRA_16:
    return OIIO::TypeDesc::UINT16;
  default:
    return OIIO::TypeDesc::FLOAT;
  }
}

// This OpenImageIO decodes a Canon maker note into "Canon:" fields, and some of them wrongly:
// ThumbnailImageValidArea's four 16-bit values are read as four 32-bit ones, the last two from
// whatever memory follows, so that writing them back puts memory contents in the file and two
// renders of one photo differ. The maker note is left out whole.
std::string dropMakerNote(OIIO::ImageSpec &spec) {
  // By the library's own pattern match: its interned attribute names are its to read (a batch
  // reads pictures on several threads at once).
  const std::size_t before = spec.extra_attribs.size();
  spec.erase_attribute("Canon:.*", OIIO::TypeDesc::UNKNOWN, true);
  const std::size_t dropped = before - spec.extra_attribs.size();
  if (dropped == 0)
    return {};
  return "the Canon maker note (" + std::to_string(dropped) + " fields)";
}

} // namespace

PixelFormatCode naturalFormat(const OIIO::TypeDesc &type) {
  switch (type.basetype) {
  case OIIO::TypeDesc::UINT8:
  case OIIO::TypeDesc::INT8:
    return kPixelFormatBGRA_8;
  case OIIO::TypeDesc::UINT16:
  case OIIO::TypeDesc::INT16:
    return kPixelFormatBGRA_16;
  default:
    return kPixelFormatBGRA_Float;
  }
}

ImageFile readImage(const std::string &path, int64_t maxPixels) {
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw std::runtime_error(path + ": no such file");
  const QuietStderr quiet(path);
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1); // the pixels as stored, never unpremultiplied
  auto input = OIIO::ImageInput::open(path, &config);
  if (!input)
    throw std::runtime_error(path + ": cannot read the image: " + OIIO::geterror());
  ImageFile image;
  image.spec = input->spec();
  const int channels = image.spec.nchannels;
  if (channels < 1 || channels > 4)
    throw std::runtime_error(path + ": the image has " + std::to_string(channels) +
                             " channels: expected 1 to 4 (grey, grey and alpha, RGB or RGBA)");
  if (image.spec.width <= 0 || image.spec.height <= 0 || image.spec.depth > 1)
    throw std::runtime_error(path + ": expected a two-dimensional image, found " +
                             std::to_string(image.spec.width) + "x" +
                             std::to_string(image.spec.height));
  checkPixelCount(path, image.spec.width, image.spec.height, maxPixels);
  const auto outOfMemory = [&] {
    return std::runtime_error(path + ": the picture is " + std::to_string(image.spec.width) + "x" +
                              std::to_string(image.spec.height) +
                              ": not enough memory for its pixels");
  };
  try {
    image.picture = Picture(image.spec.width, image.spec.height, naturalFormat(image.spec.format));
  } catch (const std::bad_alloc &) {
    throw outOfMemory();
  }
  image.pixelAspect = ratioOf(image.spec.get_float_attribute("PixelAspectRatio", 1.0f));
  image.leftOutMetadata = dropMakerNote(image.spec);

  const OIIO::TypeDesc type = storageType(image.picture.format);
  const std::size_t values =
      std::size_t(image.spec.width) * std::size_t(image.spec.height) * std::size_t(channels);
  auto readAs = [&](auto sample) {
    using T = decltype(sample);
    // Left unset until the decoder fills it, so a header that claims more than the file
    // holds costs no memory.
    std::unique_ptr<T[]> file;
    try {
      file.reset(new T[values]);
    } catch (const std::bad_alloc &) {
      throw outOfMemory();
    }
    // A damaged file can read "successfully" with the reader's error state set (a truncated
    // compressed TIFF gives zeros for the missing strips): both are consulted.
    const bool read = input->read_image(0, 0, 0, channels, type, file.get());
    if (!read || input->has_error())
      throw std::runtime_error(path + ": cannot read the image: " + input->geterror());
    toBGRA(file.get(), channels, image.picture);
  };
  if (type == OIIO::TypeDesc::UINT8)
    readAs(uint8_t{});
  else if (type == OIIO::TypeDesc::UINT16)
    readAs(uint16_t{});
  else
    readAs(float{});
  input->close();
  return image;
}

bool hasPictureExtension(const std::string &path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.size() < 2)
    return false;
  extension.erase(0, 1);
  for (char &c : extension)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  // "tiff:tif,tiff;png:png;...": each format's extensions.
  const std::string list = OIIO::get_string_attribute("extension_list");
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find(';', at), list.size());
    const std::size_t colon = list.find(':', at);
    for (std::size_t e = colon + 1; colon < end && e <= end;) {
      const std::size_t next = std::min(list.find(',', e), end);
      if (list.compare(e, next - e, extension) == 0)
        return true;
      e = next + 1;
    }
    at = end + 1;
  }
  return false;
}

bool isJpegPath(const std::string &path) {
  auto writer = OIIO::ImageOutput::create(path);
  return writer && std::string(writer->format_name()) == "jpeg";
}

std::string writeImage(const std::string &target, const Picture &picture, const ImageFile &like,
                       std::optional<int> jpegQuality) {
  const bool alpha = like.spec.nchannels == 2 || like.spec.nchannels == 4;
  const int channels = alpha ? 4 : 3;
  OIIO::ImageSpec spec(picture.width, picture.height, channels, like.spec.format);
  spec.extra_attribs = like.spec.extra_attribs;
  spec.default_channel_names();
  if (isJpegPath(target))
    spec.attribute("Compression",
                   "jpeg:" + std::to_string(jpegQuality.value_or(kDefaultJpegQuality)));
  if (alpha) {
    spec.alpha_channel = 3;
    spec.attribute("oiio:UnassociatedAlpha", 1); // written as is, never premultiplied
  }
  // The pixels go in their storage type; the writer converts them to the file's.
  const OIIO::TypeDesc type = storageType(picture.format);
  auto save = [&](auto sample) {
    using T = decltype(sample);
    const std::vector<T> values = fromBGRA<T>(picture, channels);
    return saveImage(target, spec, type, values.data());
  };
  if (type == OIIO::TypeDesc::UINT8)
    return save(uint8_t{});
  if (type == OIIO::TypeDesc::UINT16)
    return save(uint16_t{});
  return save(float{});
}

} // namespace rgbcurves
