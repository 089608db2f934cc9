/*
 * Makes pictures for the tests, passes them through files with OpenImageIO, and computes in
 * process what the effect should make of them. FilePixels is the common currency: makePattern
 * produces it, writePicture and readPicture carry it to and from disk, and renderInProcess returns
 * it for comparison. Inside a render the pixels travel as raw BGRA in a Frame, converted to the
 * effect's format and back. Faults are reported as GoogleTest failures, so a caller may still get
 * a result after one.
 */
#include "tests/apps/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "imaging/ImageConversion.h"

namespace clitest {
namespace {

// The host format with the file's own sample type, so storing the codes loses nothing. Types other
// than the two integer ones count as float.
PixelFormatCode naturalFormat(OIIO::TypeDesc type) {
  if (type == OIIO::TypeDesc::UINT8)
    return kPixelFormatBGRA_8;
  if (type == OIIO::TypeDesc::UINT16)
    return kPixelFormatBGRA_16;
  return kPixelFormatBGRA_Float;
}

// The value of full intensity, used also as opaque alpha.
float scaleOf(OIIO::TypeDesc type) {
  return type == OIIO::TypeDesc::UINT8 ? 255.0f : type == OIIO::TypeDesc::UINT16 ? 65535.0f : 1.0f;
}

// Four channels per pixel in a host format, as raw bytes.
struct Frame {
  PixelFormatCode format;
  int width, height;
  std::vector<uint8_t> bytes;
  Frame(PixelFormatCode f, int w, int h)
      : format(f), width(w), height(h), bytes(size_t(w) * size_t(h) * size_t(HX_BytesPerPixel(f))) {
  }
  // Rows are packed without padding; store and load rely on this when they treat the bytes as one
  // run of samples.
  int32_t rowBytes() const { return width * HX_BytesPerPixel(format); }
  // Points into bytes, so the Frame must outlive the view.
  hostkit::Frame view() { return {bytes.data(), rowBytes(), width, height, format}; }
};

// By way of the float layout, as the conversion library converts.
Frame convert(const Frame &source, PixelFormatCode format) {
  auto number = [](PixelFormatCode code) { return BEToIRPixelFormat(SDKToBEPixelFormat(code)); };
  // Equal formats skip the conversion, which keeps the samples exact.
  if (source.format == format)
    return source;
  // Each of the two inner calls has float on one side, so the recursion goes no deeper.
  if (source.format != kPixelFormatBGRA_Float && format != kPixelFormatBGRA_Float)
    return convert(convert(source, kPixelFormatBGRA_Float), format);
  Frame out(format, source.width, source.height);
  EXPECT_EQ(IR_Convert(source.bytes.data(), 0, number(source.format), out.bytes.data(), 0,
                       number(format), source.width, source.height, 4),
            0);
  return out;
}

// The cast cuts off fractions, so integer formats need whole values. T must be the sample type of
// the frame's format, with room for all of bgra.
template <typename T> void store(Frame &frame, const std::vector<float> &bgra) {
  T *out = reinterpret_cast<T *>(frame.bytes.data());
  for (size_t i = 0; i < bgra.size(); ++i)
    out[i] = T(bgra[i]);
}

template <typename T> std::vector<float> load(const Frame &frame) {
  const T *in = reinterpret_cast<const T *>(frame.bytes.data());
  return std::vector<float>(in, in + frame.bytes.size() / sizeof(T));
}

} // namespace

FilePixels makePattern(int width, int height, int channels, OIIO::TypeDesc type, unsigned seed) {
  FilePixels p{width, height, channels, type, {}};
  unsigned state = seed * 2654435761u + 1;
  auto next = [&] {
    // Unsigned arithmetic wraps by definition, so a seed gives the same picture on each run.
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly; the result can be 0 but stays below 1.
    return float(state >> 8) / float(1 << 24); // 0..1
  };
  const float scale = scaleOf(type);
  const bool isFloat = scale == 1.0f;
  for (int i = 0; i < width * height * channels; ++i) {
    const bool alpha = (channels == 2 || channels == 4) && i % channels == channels - 1;
    float v = next();
    if (isFloat && !alpha)
      v = v * 1.5f - 0.2f; // beyond the nominal range: nothing may clamp it
    // Integer types get whole codes, 0.5 becoming 128 in 8 bits, so later casts to the file type
    // change nothing.
    p.values.push_back(isFloat ? v : std::round(v * scale));
  }
  return p;
}

// Returns void because ASSERT needs it; a failed assertion leaves this function, not the test that
// called it.
void writePicture(const std::string &path, const FilePixels &pixels, float pixelAspect,
                  int orientation) {
  OIIO::ImageSpec spec(pixels.width, pixels.height, pixels.channels, pixels.type);
  // Declares the colours as not multiplied by alpha, so they are stored as given.
  if (pixels.channels == 2 || pixels.channels == 4)
    spec.attribute("oiio:UnassociatedAlpha", 1);
  if (pixelAspect != 1.0f)
    spec.attribute("PixelAspectRatio", pixelAspect);
  if (orientation != 1)
    spec.attribute("Orientation", orientation);
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << path;
  ASSERT_TRUE(out->open(path, spec)) << out->geterror();
  bool written = false;
  if (pixels.type == OIIO::TypeDesc::UINT8) {
    const std::vector<uint8_t> codes(pixels.values.begin(), pixels.values.end());
    written = out->write_image(pixels.type, codes.data());
  } else if (pixels.type == OIIO::TypeDesc::UINT16) {
    const std::vector<uint16_t> codes(pixels.values.begin(), pixels.values.end());
    written = out->write_image(pixels.type, codes.data());
  } else {
    written = out->write_image(OIIO::TypeDesc::FLOAT, pixels.values.data());
  }
  ASSERT_TRUE(written) << out->geterror();
  ASSERT_TRUE(out->close());
}

FilePixels readPicture(const std::string &path) {
  OIIO::ImageSpec config;
  // Without this OpenImageIO would multiply the colours by alpha on reading, and codes would no
  // longer match.
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(path, &config);
  if (!in) {
    ADD_FAILURE() << path << ": " << OIIO::geterror();
    return {};
  }
  const auto &spec = in->spec();
  FilePixels p{spec.width, spec.height, spec.nchannels, spec.format, {}};
  const size_t count = size_t(spec.width) * size_t(spec.height) * size_t(spec.nchannels);
  if (spec.format == OIIO::TypeDesc::UINT8) {
    std::vector<uint8_t> codes(count);
    EXPECT_TRUE(in->read_image(0, 0, 0, spec.nchannels, spec.format, codes.data()));
    p.values.assign(codes.begin(), codes.end());
  } else if (spec.format == OIIO::TypeDesc::UINT16) {
    std::vector<uint16_t> codes(count);
    EXPECT_TRUE(in->read_image(0, 0, 0, spec.nchannels, spec.format, codes.data()));
    p.values.assign(codes.begin(), codes.end());
  } else {
    // Other types are read as float, while p.type keeps the file's own type and takes part in
    // comparisons.
    p.values.resize(count);
    EXPECT_TRUE(in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, p.values.data()));
  }
  return p;
}

FilePixels renderInProcess(const FilePixels &pixels, const std::vector<std::string> &presetFiles,
                           const std::vector<std::string> &setItems, PixelFormatCode format,
                           HostRatio pixelAspect) {
  hostkit::Host host(hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH));
  EXPECT_EQ(host.startUp(), 0);
  EXPECT_EQ(host.defineParameters(), 0);
  // Presets and items are looked up in the host's parameters, so these must be defined first.
  // Items come after the files and so override them.
  for (const auto &file : presetFiles)
    presets::apply(presets::readPresetFile(file, host.parameters()), host);
  for (const auto &item : setItems)
    presets::apply({presets::parseSetItem(item, host.parameters())}, host);
  host.setRatios({1, 1}, {1, 1}, pixelAspect);

  const PixelFormatCode natural = naturalFormat(pixels.type);
  const float opaque = scaleOf(pixels.type);
  const int n = pixels.channels;
  std::vector<float> bgra;
  for (size_t i = 0; i < pixels.values.size(); i += size_t(n)) {
    const float *v = &pixels.values[i];
    // Grey fills all three colours; a missing alpha becomes opaque. 8-bit RGB 10, 20, 30 turns
    // into BGRA 30, 20, 10, 255.
    if (n <= 2)
      bgra.insert(bgra.end(), {v[0], v[0], v[0], n == 2 ? v[1] : opaque});
    else
      bgra.insert(bgra.end(), {v[2], v[1], v[0], n == 4 ? v[3] : opaque});
  }
  Frame input(natural, pixels.width, pixels.height);
  if (natural == kPixelFormatBGRA_8)
    store<uint8_t>(input, bgra);
  else if (natural == kPixelFormatBGRA_16)
    store<uint16_t>(input, bgra);
  else
    store<float>(input, bgra);

  // A format of 0 means the natural one, and both conversions then just copy.
  const PixelFormatCode effectFormat = format ? format : natural;
  Frame source = convert(input, effectFormat);
  Frame output(effectFormat, pixels.width, pixels.height);
  EXPECT_EQ(host.render(source.view(), output.view()), 0);
  const Frame result = convert(output, natural);

  const std::vector<float> out = natural == kPixelFormatBGRA_8    ? load<uint8_t>(result)
                                 : natural == kPixelFormatBGRA_16 ? load<uint16_t>(result)
                                                                  : load<float>(result);
  // One or three channels give three, two or four give four: the alpha added above is dropped
  // again.
  const int outChannels = n == 2 || n == 4 ? 4 : 3;
  FilePixels expected{pixels.width, pixels.height, outChannels, pixels.type, {}};
  for (size_t i = 0; i < out.size(); i += 4) {
    expected.values.insert(expected.values.end(), {out[i + 2], out[i + 1], out[i]});
    if (outChannels == 4)
      expected.values.push_back(out[i + 3]);
  }
  return expected;
}

} // namespace clitest
