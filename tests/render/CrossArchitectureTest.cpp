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
    {0x297b5412cc30c659, 0xbdcb782c37c20e27, 0x2808ed84d0d92ccc, 0x5a4d64cb90145ba2,
     0x5c310239aaeb6b38, 0x9233dba5dbf1af32, 0xfbe4e61aabc2fc36, 0x06eafb5b226f3926},
    {0xb5760a61add03044, 0xff31e7268eb907e9, 0x10913316d75dd10a, 0x940318505be04f13,
     0xb0c1f0a3395cb768, 0xd96c3aced427a938, 0x5b6f4bb3a6acd38e, 0xde8448d201a32150},
    {0x432eff5f89efff55, 0xf12ec1c311b00f35, 0x93811b92a056a44f, 0x8d9b213218f76d9a,
     0xfdd1bcbbd98a8e48, 0xbdfdc25773f2244e, 0x3901125fe6985399, 0xb93e97bc34755a99},
    {0x79b7f4f43667a2fb, 0x1d305ec0ee7cbbce, 0x3fa820a54605f9c0, 0xd5fcc3b4d1b891e4,
     0x2ec01d5ac84f866f, 0xb784e4233c033ee9, 0xd6b25e44b04d91fd, 0x4e81759afbacfbb1},
    {0x2681f34109887486, 0xbdbea66aa7e5abe2, 0x9b61aafeb7b33d5b, 0x1ae24e19f8201c5d,
     0x8dab29963d46cbe8, 0xe7ef822f698de32d, 0x3ae2d7290d9b4a1b, 0x8966689f074ddeaf},
};

int32_t irFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// Colours whose hue angle 64-bit ARM glibc's atan2f (with its fused multiply-adds) rounds
// otherwise than x86-64's, with hues in the looks' ramps.
constexpr uint8_t kAngleColours[][3] = {
    {223, 238, 53}, {225, 234, 123}, {92, 95, 58},    {197, 203, 129}, {221, 239, 17},
    {128, 134, 60}, {75, 200, 27},   {51, 183, 130},  {9, 60, 48},     {51, 107, 36},
    {87, 143, 72},  {91, 255, 24},   {45, 248, 201},  {39, 192, 156},  {33, 154, 233},
    {7, 211, 163},  {27, 171, 252},  {12, 118, 174},  {180, 49, 254},  {195, 121, 235},
    {157, 9, 237},  {242, 227, 251}, {197, 123, 237}, {79, 42, 99},    {182, 201, 16},
    {186, 210, 54}, {200, 212, 134}, {162, 103, 18},  {91, 97, 23},    {130, 154, 41}};

// Float "BGra" pixels, every value an 8-bit level: colours all round the hue circle at several
// saturations and lumas, greys, alpha varying; the first row begins with kAngleColours (red,
// green, blue).
std::vector<float> picture(int32_t width, int32_t height) {
  std::vector<float> bgra(4 * static_cast<std::size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      float *p = &bgra[4 * (static_cast<std::size_t>(y) * width + x)];
      int32_t r = (x * 53 + y * 17) % 256, g = (x * 29 + y * 71 + 40) % 256,
              b = (x * 97 + y * 5 + 90) % 256;
      if ((x + y) % 9 == 0)
        g = b = r;
      if (y == 0 && x < static_cast<int32_t>(std::size(kAngleColours))) {
        r = kAngleColours[x][0];
        g = kAngleColours[x][1];
        b = kAngleColours[x][2];
      }
      p[0] = static_cast<float>(b) / 255.0f;
      p[1] = static_cast<float>(g) / 255.0f;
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
