/*
 * Computes a test picture from pixel coordinates alone and holds a matching look as JSON text.
 * makeDemoSample walks the pixels and asks sampleAt for each colour, which sampleAt picks by the
 * horizontal band that y falls in. Colours stay floats on a 0..255 scale until they are stored as
 * 8-bit blue, green, red and alpha.
 */
#include "apps/rgbcurves/pictures/DemoSample.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rgbcurves {
namespace {

// The bands in sampleAt are literals that fit this size: 12 chart columns of 64 make 768, and 144
// + 144 + 72 + 72 rows make 432. A wider picture would index past the chart.
constexpr int kWidth = 768;
constexpr int kHeight = 432;

struct Rgb {
  float r, g, b; // 0..255
};

// The classic 24-patch chart, row by row, in 8-bit sRGB.
constexpr std::array<Rgb, 24> kChart = {{
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157}, {87, 108, 67},   {133, 128, 177},
    {103, 189, 170}, {214, 126, 44},  {80, 91, 166},  {193, 90, 99},   {94, 60, 108},
    {157, 188, 64},  {224, 163, 46},  {56, 61, 150},  {70, 148, 73},   {175, 54, 60},
    {231, 199, 31},  {187, 86, 149},  {8, 133, 161},  {243, 243, 242}, {200, 200, 200},
    {160, 160, 160}, {122, 122, 121}, {85, 85, 85},   {52, 52, 52},
}};

// From very light to deep skin.
constexpr std::array<Rgb, 5> kSkin = {{
    {241, 194, 167},
    {220, 166, 132},
    {190, 128, 98},
    {150, 98, 70},
    {96, 62, 45},
}};

constexpr Rgb kBackdrop = {62, 62, 68};

Rgb hueColour(float hue, float saturation, float value) {
  const float h = hue * 6.0f;
  const int sector = int(h) % 6;
  const float f = h - std::floor(h);
  const float p = value * (1 - saturation), q = value * (1 - saturation * f),
              t = value * (1 - saturation * (1 - f));
  const std::array<Rgb, 6> sectors = {
      {{value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q}}};
  const Rgb c = sectors[size_t(sector)];
  return {c.r * 255, c.g * 255, c.b * 255};
}

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Five shaded ovals of skin across the top, like faces under a soft light from the left (the
// demo's split view cuts the middle one in two); the chart in two rows; a smooth grey ramp
// over a stepped one; hues across with saturation falling towards the bottom.
Rgb sampleAt(int x, int y) {
  if (y < 144) {
    constexpr float kCell = float(kWidth) / float(kSkin.size());
    const int column = std::min(int(float(x) / kCell), int(kSkin.size()) - 1);
    const Rgb skin = kSkin[size_t(column)];
    const float dx = (float(x) - (float(column) + 0.5f) * kCell) / 46.0f;
    const float dy = (float(y) - 72.0f) / 60.0f;
    const float r2 = dx * dx + dy * dy;
    // Brightest left of centre: at mid-height the left rim gets 0.90 and the right rim 0.66.
    const float light = 1.08f - 0.3f * r2 - 0.12f * dx;
    const Rgb lit = {std::min(255.0f, skin.r * light), std::min(255.0f, skin.g * light),
                     std::min(255.0f, skin.b * light)};
    // Full skin up to r2 = 0.88, then a fade to the backdrop at r2 = 1. Beyond that the weight is
    // 0, which hides the negative light far outside the oval.
    return mix(kBackdrop, lit, std::clamp((1.0f - r2) / 0.12f, 0.0f, 1.0f));
  }
  if (y < 288) {
    const int column = x / 64, row = (y - 144) / 72;
    const bool gap = x % 64 < 4 || (y - 144) % 72 < 4;
    return gap ? Rgb{30, 30, 32} : kChart[size_t(row * 12 + column)];
  }
  if (y < 360) {
    const float t = float(x) / float(kWidth - 1);
    // The lower half has 16 greys, 17 apart: x = 400 rounds to step 8, grey 136.
    const float v = y < 324 ? t * 255 : std::round(t * 15) * 17;
    return {v, v, v};
  }
  // Divided by 71, so the last row, 431, reaches exactly 0.
  const float saturation = 1.0f - float(y - 360) / float(kHeight - 361);
  return hueColour(float(x) / float(kWidth), saturation, 0.9f);
}

} // namespace

Picture makeDemoSample() {
  Picture picture(kWidth, kHeight, kPixelFormatBGRA_8);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t *p = picture.row(y);
    for (int x = 0; x < kWidth; ++x, p += 4) {
      const Rgb c = sampleAt(x, y);
      // Clamped before the cast, which would wrap values above 255.
      auto code = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
      p[0] = code(c.b);
      p[1] = code(c.g);
      p[2] = code(c.r);
      p[3] = 255;
    }
  }
  return picture;
}

const char *const kDemoLook = R"({
  "version": 1,
  "description": "Warm, lifted skin tones; everything else untouched",
  "curves": {
    "master": [[0, 0], [64, 70], [160, 178], [255, 255]],
    "red":    [[0, 0], [120, 138], [255, 255]],
    "green":  [[0, 0], [128, 130], [255, 255]],
    "blue":   [[0, 0], [128, 112], [255, 245]]
  },
  "qualifier": {
    "hue": { "offset": 0, "startThreshold": 1, "startSoftness": 3,
             "endThreshold": 12, "endSoftness": 5 },
    "saturation": { "startThreshold": 10, "startSoftness": 6, "endThreshold": 85,
                    "endSoftness": 5 },
    "luma": { "startThreshold": 12, "startSoftness": 8, "endThreshold": 90, "endSoftness": 5 },
    "soften": 2
  }
})";

} // namespace rgbcurves
