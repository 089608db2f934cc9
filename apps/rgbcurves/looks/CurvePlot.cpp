#include "apps/rgbcurves/looks/CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/pictures/ImageSaving.h"

namespace rgbcurves {
namespace {

using presets::Curve;
using presets::kCurveCount;
using presets::kPointsPerCurve;

constexpr int kSampleCount = 1021; // a quarter step of the 0..255 scale

// Debian's OpenImageIO has no built-in font; fonts-dejavu-core provides this one.
constexpr const char *kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The 32 assignments that give one curve the slots it has in values.
std::vector<presets::Assignment> slotsOf(Curve curve, const presets::Parameters &params,
                                         const hostkit::Host &host) {
  std::vector<presets::Assignment> slots;
  for (int slot = 0; slot < kPointsPerCurve; ++slot)
    for (bool y : {false, true}) {
      const int index = presets::curvePointIndex(curve, slot, y, params);
      slots.push_back({index, host.value(index)});
    }
  return slots;
}

} // namespace

CurveSamples sampleCurves(const std::shared_ptr<hostkit::EffectLibrary> &library,
                          const std::vector<presets::Assignment> &look) {
  Grader grader(library);
  const auto &params = grader.parameters();
  grader.setLook(look);
  CurveSamples samples;
  std::array<std::vector<presets::Assignment>, kCurveCount> slots;
  for (int c = 0; c < kCurveCount; ++c) {
    slots[size_t(c)] = slotsOf(Curve(c), params, grader.host());
    std::array<presets::CurvePoint, kPointsPerCurve> points;
    for (int slot = 0; slot < kPointsPerCurve; ++slot)
      points[size_t(slot)] = {slots[size_t(c)][size_t(2 * slot)].value,
                              slots[size_t(c)][size_t(2 * slot + 1)].value};
    samples.points[size_t(c)] = presets::activePoints(points);
  }

  // A grey ramp in the float layout: no rounding on the way in or out.
  Picture ramp(kSampleCount, 1, kPixelFormatBGRA_Float);
  float *pixel = reinterpret_cast<float *>(ramp.pixels.data());
  for (int i = 0; i < kSampleCount; ++i) {
    const float v = float(i) * 255.0f / float(kSampleCount - 1);
    samples.inputs.push_back(v);
    pixel[4 * i] = pixel[4 * i + 1] = pixel[4 * i + 2] = v / 255.0f;
    pixel[4 * i + 3] = 1.0f;
  }
  // Everything but the curves stays at its default, where the qualifier selects every pixel
  // fully: the ramp shows the curves alone.
  auto render = [&](const std::vector<Curve> &curves) {
    std::vector<presets::Assignment> only;
    for (const Curve c : curves)
      only.insert(only.end(), slots[size_t(c)].begin(), slots[size_t(c)].end());
    grader.setLook(only);
    const Picture out = grader.grade(ramp, kPixelFormatBGRA_Float);
    return std::vector<float>(reinterpret_cast<const float *>(out.pixels.data()),
                              reinterpret_cast<const float *>(out.pixels.data()) +
                                  4 * kSampleCount);
  };
  const auto channels = render({Curve::Red, Curve::Green, Curve::Blue});
  const auto master = render({Curve::Master});
  for (auto &v : samples.values)
    v.resize(kSampleCount);
  for (int i = 0; i < kSampleCount; ++i) {
    samples.values[0][size_t(i)] = master[size_t(4 * i + 2)] * 255.0f;
    samples.values[1][size_t(i)] = channels[size_t(4 * i + 2)] * 255.0f; // B G R A
    samples.values[2][size_t(i)] = channels[size_t(4 * i + 1)] * 255.0f;
    samples.values[3][size_t(i)] = channels[size_t(4 * i)] * 255.0f;
  }
  return samples;
}

Histograms histogramsOf(const Picture &picture) {
  const Picture working = convertPicture(picture, kPixelFormatBGRA_Float);
  const float *p = reinterpret_cast<const float *>(working.pixels.data());
  Histograms histograms{};
  auto bin = [](float v) { return size_t(std::clamp(int(std::floor(v * 256.0f)), 0, 255)); };
  const size_t count = size_t(working.width) * size_t(working.height);
  for (size_t i = 0; i < count; ++i, p += 4) {
    const float b = p[0], g = p[1], r = p[2];
    histograms[0][bin(0.299f * r + 0.587f * g + 0.114f * b)] += 1; // BT.601 luma
    histograms[1][bin(r)] += 1;
    histograms[2][bin(g)] += 1;
    histograms[3][bin(b)] += 1;
  }
  return histograms;
}

void drawCurvePlot(const CurveSamples &curves, const std::optional<Histograms> &histograms,
                   const std::string &path) {
  // Drawn at twice the size and filtered down: ImageBufAlgo's lines are not antialiased.
  constexpr int kScale = 2;
  constexpr int kPlot = 300 * kScale;
  constexpr int kPad = 24 * kScale;
  constexpr int kTitle = 30 * kScale;
  constexpr int kCellWidth = kPlot + 2 * kPad;
  constexpr int kCellHeight = kTitle + kPlot + kPad;
  static constexpr const char *kTitles[] = {"Master", "Red", "Green", "Blue"};
  static constexpr float kColours[][4] = {{0.92f, 0.92f, 0.92f, 1},
                                          {0.95f, 0.32f, 0.30f, 1},
                                          {0.35f, 0.85f, 0.38f, 1},
                                          {0.38f, 0.55f, 1.00f, 1}};

  // Thousands of small drawing calls: handing each to a thread pool costs more than it draws.
  int threads = 0;
  OIIO::getattribute("threads", threads);
  OIIO::attribute("threads", 1);
  const std::unique_ptr<void, void (*)(void *)> restoreThreads(
      &threads, [](void *saved) { OIIO::attribute("threads", *static_cast<int *>(saved)); });

  OIIO::ImageBuf canvas(OIIO::ImageSpec(2 * kCellWidth, 2 * kCellHeight, 4, OIIO::TypeDesc::FLOAT));
  const float background[] = {0.09f, 0.09f, 0.10f, 1};
  OIIO::ImageBufAlgo::fill(canvas, background);

  for (int c = 0; c < kCurveCount; ++c) {
    const int left = (c % 2) * kCellWidth + kPad;
    const int top = (c / 2) * kCellHeight + kTitle;
    const int right = left + kPlot - 1, bottom = top + kPlot - 1;
    auto px = [&](double v) { return left + int(std::lround(v / 255.0 * (kPlot - 1))); };
    auto py = [&](double v) { return bottom - int(std::lround(v / 255.0 * (kPlot - 1))); };
    const OIIO::ROI plotArea(left, right + 1, top, bottom + 1, 0, 1, 0, 4);

    const float panel[] = {0.14f, 0.14f, 0.15f, 1};
    OIIO::ImageBufAlgo::render_box(canvas, left, top, right, bottom, panel, true);
    if (histograms) {
      const auto &h = (*histograms)[size_t(c)];
      const double peak = std::max(1.0, *std::max_element(h.begin(), h.end()));
      // ImageBufAlgo draws "over" with premultiplied colours.
      constexpr float kOpacity = 0.3f;
      const float shade[4] = {kColours[c][0] * kOpacity, kColours[c][1] * kOpacity,
                              kColours[c][2] * kOpacity, kOpacity};
      for (int b = 0; b < 256; ++b) {
        // A square root keeps small populations visible beside a dominant one.
        const int height = int(std::lround(std::sqrt(h[size_t(b)] / peak) * (kPlot - 1)));
        if (height > 0)
          OIIO::ImageBufAlgo::render_box(canvas, left + b * kPlot / 256, bottom - height,
                                         left + (b + 1) * kPlot / 256 - 1, bottom, shade, true);
      }
    }
    const float grid[] = {0.25f, 0.25f, 0.27f, 1};
    for (int g = 64; g < 255; g += 64) {
      OIIO::ImageBufAlgo::render_line(canvas, px(g), top, px(g), bottom, grid);
      OIIO::ImageBufAlgo::render_line(canvas, left, py(g), right, py(g), grid);
    }
    const float diagonal[] = {0.38f, 0.38f, 0.40f, 1};
    OIIO::ImageBufAlgo::render_line(canvas, left, bottom, right, top, diagonal);

    const auto &values = curves.values[size_t(c)];
    for (size_t i = 1; i < values.size(); ++i)
      for (int d = -kScale / 2; d <= kScale / 2; ++d) // a line about 1.5 pixels wide
        OIIO::ImageBufAlgo::render_line(canvas, px(curves.inputs[i - 1]), py(values[i - 1]) + d,
                                        px(curves.inputs[i]), py(values[i]) + d, kColours[c], false,
                                        plotArea);
    const float ring[] = {1, 1, 1, 1};
    for (const auto &point : curves.points[size_t(c)]) {
      const int x = px(point.x), y = py(point.y), r = 4 * kScale;
      OIIO::ImageBufAlgo::render_box(canvas, x - r, y - r, x + r, y + r, kColours[c], true);
      OIIO::ImageBufAlgo::render_box(canvas, x - r, y - r, x + r, y + r, ring, false);
    }
    const float text[] = {0.85f, 0.85f, 0.85f, 1};
    const std::string title = std::string(kTitles[c]) + "   " +
                              std::to_string(curves.points[size_t(c)].size()) + " points";
    if (!OIIO::ImageBufAlgo::render_text(canvas, left, top - 10 * kScale, title, 16 * kScale,
                                         kFontPath, text))
      throw std::runtime_error("cannot draw the plot's text with the font " +
                               std::string(kFontPath) +
                               " (install fonts-dejavu-core): " + canvas.geterror());
  }

  OIIO::ImageBuf small(OIIO::ImageSpec(canvas.spec().width / kScale, canvas.spec().height / kScale,
                                       4, OIIO::TypeDesc::FLOAT));
  OIIO::ImageBufAlgo::resize(small, canvas);
  OIIO::ImageBuf rgb = OIIO::ImageBufAlgo::channels(small, 3, {});
  OIIO::ImageSpec spec = rgb.spec();
  spec.set_format(OIIO::TypeDesc::UINT8);
  std::vector<float> pixels(spec.image_pixels() * std::size_t(spec.nchannels));
  if (!rgb.get_pixels(rgb.roi(), OIIO::TypeDesc::FLOAT, pixels.data()))
    throw std::runtime_error(path + ": cannot draw the plot: " + rgb.geterror());
  saveImage(path, spec, OIIO::TypeDesc::FLOAT, pixels.data());
}

} // namespace rgbcurves
