// The same bytes on every processor: fixed looks (curves, and qualifiers on hue, saturation and
// luma with soft edges, edge thinning, softening, inversion and the views) on small frames made
// here, in each of the eight pixel formats, give output whose hashes are pinned below. The
// suite runs this on x86-64 (normal and sanitizer builds) and on 64-bit ARM under emulation; a
// processor, compiler or C library that rounded one step otherwise would change a hash.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"

namespace {

constexpr PixelFormatCode kFormats[] = {kPixelFormatBGRA_Float,    kPixelFormatVUYA601_Float,
                                        kPixelFormatVUYA709_Float, kPixelFormatBGRA_16,
                                        kPixelFormatVUYA601_16,    kPixelFormatBGRA_8,
                                        kPixelFormatVUYA601_8,     kPixelFormatVUYA709_8};

struct Look {
  const char *name;
  std::vector<std::pair<const char *, double>> values;
  bool curves; // the master, red and blue curves below, else the defaults
};

const Look kLooks[] = {
    {"curves", {}, true},
    {"hue window",
     {{"HUE_START_THRESHOLD", 20},
      {"HUE_START_SOFTNESS", 10},
      {"HUE_END_THRESHOLD", 45},
      {"HUE_END_SOFTNESS", 15},
      {"SATURATION_START_THRESHOLD", 10},
      {"SATURATION_START_SOFTNESS", 10}},
     true},
    {"hue across red, thinned mask",
     {{"SHOW_MASK", 1},
      {"HUE_START_THRESHOLD", 90},
      {"HUE_START_SOFTNESS", 5},
      {"HUE_END_THRESHOLD", 8},
      {"HUE_END_SOFTNESS", 20},
      {"EDGE_THINNING", 40}},
     false},
    {"saturation and luma, softened, inverted",
     {{"SATURATION_START_THRESHOLD", 30},
      {"SATURATION_START_SOFTNESS", 10},
      {"LUMA_END_THRESHOLD", 70},
      {"LUMA_END_SOFTNESS", 15},
      {"SOFTEN", 2},
      {"INVERT", 2}},
     true},
    {"luma view of a hue window",
     {{"VIEW_MODE", 2},
      {"HUE_START_THRESHOLD", 50},
      {"HUE_START_SOFTNESS", 30},
      {"HUE_END_THRESHOLD", 75},
      {"HUE_END_SOFTNESS", 5},
      {"EDGE_THINNING", -60}},
     true},
};

// The hashes, look by look, in the order of kFormats.
constexpr uint64_t kPinned[std::size(kLooks)][std::size(kFormats)] = {
    {0x9ac33182c2438ab4, 0x57adc31b407e51ef, 0x2c8a97312d525639, 0xdb5ee5bc125dcae2,
     0x1e78093dabfdf24a, 0xb6ce7b70f8d1cd12, 0x1df60a1eb5098a09, 0x88ca45c4259c0464},
    {0xfadf51b05776cfad, 0x7c4a25fa0e0d207e, 0xb5cc3e86b8aa7e9a, 0x1bce6148b5a00baa,
     0x5773548b84d506eb, 0x1e53a7371f6d0d29, 0x80fac814d11997f6, 0x683e083090e24cad},
    {0x748db630571b43f2, 0x0136f5cb5f5bf745, 0x3ec26381554e06c9, 0x9d7f4c982d5c9fbb,
     0x35b61a0932c9b6cf, 0x2715ba4f8f489c5d, 0xa6ac7c2be1a962ab, 0x6c0396ed9bc07cd3},
    {0xf432bf0bea35ed93, 0xde542913ff2192a7, 0xa09bf3790b0f162e, 0x1fe42a485847a142,
     0xba01190160e1acef, 0xb8abd3ba24475363, 0xff0e297bdd44ac86, 0xd0ff37efea2303f7},
    {0xe8313aead15573cb, 0xa485a382ed9c248c, 0x9f2608ade01b8e23, 0x2d0768b8f4c21497,
     0xda7a8e19c5e4e504, 0x2e2be51ec7a93eb1, 0x25f28136a4ad73a9, 0x772b8ca580119358},
};

int32_t irFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// 37 × 11 float "BGra" pixels, every value an 8-bit level: colours all round the hue circle at
// several saturations and lumas, greys, and alpha varying.
std::vector<float> picture(int32_t width, int32_t height) {
  std::vector<float> bgra(4 * static_cast<std::size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      float *p = &bgra[4 * (static_cast<std::size_t>(y) * width + x)];
      const int32_t r = (x * 53 + y * 17) % 256, g = (x * 29 + y * 71 + 40) % 256,
                    b = (x * 97 + y * 5 + 90) % 256;
      const bool grey = (x + y) % 9 == 0;
      p[0] = static_cast<float>(grey ? r : b) / 255.0f;
      p[1] = static_cast<float>(grey ? r : g) / 255.0f;
      p[2] = static_cast<float>(r) / 255.0f;
      p[3] = static_cast<float>((x * 37 + y * 11) % 256) / 255.0f;
    }
  }
  return bgra;
}

uint64_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes)
    h = (h ^ b) * 0x100000001b3ull;
  return h;
}

class CrossArchitecture : public ::testing::Test {
protected:
  void SetUp() override {
    static const std::shared_ptr<hostkit::EffectLibrary> library =
        hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
    host = std::make_unique<hostkit::Host>(library);
    ASSERT_EQ(host->startUp(), 0);
    ASSERT_EQ(host->defineParameters(), 0);
  }
  void set(const std::string &symbol, double value) {
    const hostkit::ParameterInfo *info = host->findParameter(symbol);
    ASSERT_NE(info, nullptr) << symbol;
    host->setValue(info->index, value);
  }
  void setCurve(const std::string &curve, const std::vector<std::pair<double, double>> &points) {
    for (int i = 0; i < 16; ++i) {
      const std::string point = curve + "_POINT" + std::to_string(i + 1);
      const bool given = i < static_cast<int>(points.size());
      set(point + "_X", given ? points[i].first : 0.0);
      set(point + "_Y", given ? points[i].second : 0.0);
    }
  }
  // The look's output bytes from the picture in one format.
  std::vector<uint8_t> render(const Look &look, PixelFormatCode format) {
    host->resetValues();
    if (look.curves) {
      setCurve("MASTER", {{0, 0}, {64, 96}, {192, 160}, {255, 255}});
      setCurve("RED", {{0, 30}, {100, 140}, {255, 210}});
      setCurve("BLUE", {{0, 20}, {128, 100}, {255, 230}});
    }
    for (const auto &[symbol, value] : look.values)
      set(symbol, value);
    constexpr int32_t kWidth = 37, kHeight = 11;
    const std::vector<float> bgra = picture(kWidth, kHeight);
    const int32_t bytesPerPixel = HX_BytesPerPixel(format);
    const int32_t rowBytes = kWidth * bytesPerPixel;
    std::vector<uint8_t> in(static_cast<std::size_t>(rowBytes) * kHeight);
    std::vector<uint8_t> out(in.size());
    EXPECT_EQ(IR_Convert(bgra.data(), 0, kIRFormatBGRA_Float, in.data(), 0, irFormat(format),
                         kWidth, kHeight, 4),
              kIRResultSuccess);
    const auto frame = [&](std::vector<uint8_t> &bytes) {
      hostkit::Frame f;
      f.pixels = bytes.data();
      f.rowBytes = rowBytes;
      f.width = kWidth;
      f.height = kHeight;
      f.format = format;
      return f;
    };
    EXPECT_EQ(host->render(frame(in), frame(out)), 0);
    return out;
  }
  std::unique_ptr<hostkit::Host> host;
};

TEST_F(CrossArchitecture, EveryLookInEveryFormatHasItsPinnedHash) {
  std::string table; // the hashes found, in the table's own form, for a failure's message
  for (std::size_t l = 0; l < std::size(kLooks); ++l) {
    table += "    {";
    for (std::size_t f = 0; f < std::size(kFormats); ++f) {
      const uint64_t hash = fnv1a(render(kLooks[l], kFormats[f]));
      char text[32];
      std::snprintf(text, sizeof text, "0x%016llx%s", static_cast<unsigned long long>(hash),
                    f + 1 < std::size(kFormats) ? ", " : "},\n");
      table += text;
      EXPECT_EQ(hash, kPinned[l][f]) << kLooks[l].name << ", " << hostkit::formatName(kFormats[f]);
    }
  }
  if (HasFailure())
    std::printf("The hashes found:\n%s", table.c_str());
}

} // namespace
