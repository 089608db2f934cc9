/*
 * Measures a look's curves by running the effect on a grey ramp, counts a picture's histograms,
 * and draws both into one plot. sampleCurves reads the control points from the host and renders
 * the ramp twice, once for the three channel curves and once for the master. drawCurvePlot lays
 * out four cells on a canvas of twice the final size, draws each in layers, then scales it down
 * and saves it. Samples, histograms, titles and colours share one index order: master, red, green,
 * blue.
 */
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

// 255 * 4 steps plus the end point, so both 0 and 255 are sampled exactly.
constexpr int kSampleCount = 1021; // a quarter step of the 0..255 scale

// Debian's OpenImageIO has no built-in font; fonts-dejavu-core provides this one.
constexpr const char *kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The 32 assignments that give one curve the slots it has in values.
std::vector<presets::Assignment> slotsOf(Curve curve, const presets::Parameters &params,
                                         const hostkit::Host &host) {
  // The slots come out as x0, y0, x1, y1 and so on; sampleCurves relies on this when it takes x at
  // 2 * slot and y at 2 * slot + 1.
  std::vector<presets::Assignment> slots;
  for (int slot = 0; slot < kPointsPerCurve; ++slot)
    for (bool y : {false, true}) {
      const int index = presets::curvePointIndex(curve, slot, y, params);
      slots.push_back({index, host.value(index)});
    }
  return slots;
}

// The plot is drawn at twice its size and filtered down: ImageBufAlgo's lines are not
// antialiased.
constexpr int kPlotScale = 2;
// In canvas pixels the side is 600, the padding 48 and the title band 60, which makes a cell 696
// wide and 708 high. Two by two cells give a canvas of 1392 by 1416 and a saved plot of 696 by
// 708.
constexpr int kPlotSide = 300 * kPlotScale;
constexpr int kPlotPad = 24 * kPlotScale;
constexpr int kPlotTitleHeight = 30 * kPlotScale;
constexpr int kPlotCellWidth = kPlotSide + 2 * kPlotPad;
constexpr int kPlotCellHeight = kPlotTitleHeight + kPlotSide + kPlotPad;
// Indexed by curve number, like the colours below; both must follow the order of the Curve values.
constexpr const char *kCurveTitles[] = {"Master", "Red", "Green", "Blue"};
constexpr float kCurveColours[][4] = {{0.92f, 0.92f, 0.92f, 1},
                                      {0.95f, 0.32f, 0.30f, 1},
                                      {0.35f, 0.85f, 0.38f, 1},
                                      {0.38f, 0.55f, 1.00f, 1}};

// Thousands of small drawing calls: handing each to a thread pool costs more than it draws.
class OiioThreadsAtOne {
public:
  // The thread count is a setting of the whole library, so OpenImageIO work elsewhere in the
  // process is held to it too while this object lives.
  OiioThreadsAtOne() {
    OIIO::getattribute("threads", saved_);
    OIIO::attribute("threads", 1);
  }
  // Runs on an exception as well, such as the one for a missing font, so the old count comes back
  // either way.
  ~OiioThreadsAtOne() { OIIO::attribute("threads", saved_); }
  OiioThreadsAtOne(const OiioThreadsAtOne &) = delete;
  OiioThreadsAtOne &operator=(const OiioThreadsAtOne &) = delete;

private:
  int saved_ = 0;
};

// One curve's square on the canvas, and where a value on the 0..255 scale falls in it.
struct PlotCell {
  // All four bounds are inclusive pixel positions: right is left + kPlotSide - 1.
  int left, top, right, bottom;
  // 0 falls on left and 255 on right; 128 gives 128 / 255 * 599, rounded to 301 pixels from the
  // left. Values beyond the scale are not clamped and land outside the cell.
  int x(double v) const { return left + int(std::lround(v / 255.0 * (kPlotSide - 1))); }
  // Image rows count downwards, so larger values are subtracted from the bottom.
  int y(double v) const { return bottom - int(std::lround(v / 255.0 * (kPlotSide - 1))); }
  // An ROI's ends are exclusive, hence the + 1 on the inclusive bounds.
  OIIO::ROI area() const { return OIIO::ROI(left, right + 1, top, bottom + 1, 0, 1, 0, 4); }
};

// The four cells in two rows: master and red, then green and blue.
PlotCell plotCellOf(int curve) {
  // Green, curve 2, is in column 0 of row 1: left is 48 and top is 708 + 60 = 768.
  const int left = (curve % 2) * kPlotCellWidth + kPlotPad;
  const int top = (curve / 2) * kPlotCellHeight + kPlotTitleHeight;
  return {left, top, left + kPlotSide - 1, top + kPlotSide - 1};
}

void drawPanel(OIIO::ImageBuf &canvas, const PlotCell &cell) {
  const float panel[] = {0.14f, 0.14f, 0.15f, 1};
  OIIO::ImageBufAlgo::render_box(canvas, cell.left, cell.top, cell.right, cell.bottom, panel, true);
}

void drawHistogram(OIIO::ImageBuf &canvas, const PlotCell &cell,
                   const std::array<double, 256> &counts, OIIO::cspan<float> colour) {
  // The floor of 1 keeps the division below defined when every count is zero.
  const double peak = std::max(1.0, *std::max_element(counts.begin(), counts.end()));
  // ImageBufAlgo draws "over" with premultiplied colours.
  constexpr float kOpacity = 0.3f;
  const float shade[4] = {colour[0] * kOpacity, colour[1] * kOpacity, colour[2] * kOpacity,
                          kOpacity};
  // A bin with 1% of the peak gets sqrt(0.01) * 599, about 60 pixels, where a linear scale would
  // give 6. The integer edges make bars 2 or 3 pixels wide without gap or overlap: bin 0 covers
  // offsets 0 to 1, bin 2 covers 4 to 6, and bin 255 ends at 599.
  for (int b = 0; b < 256; ++b) {
    // A square root keeps small populations visible beside a dominant one.
    const int height = int(std::lround(std::sqrt(counts[size_t(b)] / peak) * (kPlotSide - 1)));
    // The box includes its bottom row, so a height of 0 would still draw a line one pixel high.
    if (height > 0)
      OIIO::ImageBufAlgo::render_box(canvas, cell.left + b * kPlotSide / 256, cell.bottom - height,
                                     cell.left + (b + 1) * kPlotSide / 256 - 1, cell.bottom, shade,
                                     true);
  }
}

// Quarter lines and the identity diagonal.
void drawGrid(OIIO::ImageBuf &canvas, const PlotCell &cell) {
  const float grid[] = {0.25f, 0.25f, 0.27f, 1};
  // Gives lines at 64, 128 and 192.
  for (int g = 64; g < 255; g += 64) {
    OIIO::ImageBufAlgo::render_line(canvas, cell.x(g), cell.top, cell.x(g), cell.bottom, grid);
    OIIO::ImageBufAlgo::render_line(canvas, cell.left, cell.y(g), cell.right, cell.y(g), grid);
  }
  const float diagonal[] = {0.38f, 0.38f, 0.40f, 1};
  OIIO::ImageBufAlgo::render_line(canvas, cell.left, cell.bottom, cell.right, cell.top, diagonal);
}

void drawCurve(OIIO::ImageBuf &canvas, const PlotCell &cell, const std::vector<float> &inputs,
               const std::vector<float> &values, OIIO::cspan<float> colour) {
  // Joins each sample to the one before, so fewer than two samples draw nothing. The copies
  // shifted by d thicken the line, and clipping to the cell's area stops them, or values past
  // 0..255, from running into the title or a neighbouring cell.
  for (size_t i = 1; i < values.size(); ++i)
    for (int d = -kPlotScale / 2; d <= kPlotScale / 2; ++d) // a line about 1.5 pixels wide
      OIIO::ImageBufAlgo::render_line(canvas, cell.x(inputs[i - 1]), cell.y(values[i - 1]) + d,
                                      cell.x(inputs[i]), cell.y(values[i]) + d, colour, false,
                                      cell.area());
}

// Markers are not clipped: a point at a corner reaches 8 canvas pixels past the cell, well within
// the padding of 48. The filled box goes first so that the white outline stays visible on it.
void drawControlPoints(OIIO::ImageBuf &canvas, const PlotCell &cell,
                       const std::vector<presets::CurvePoint> &points, OIIO::cspan<float> colour) {
  const float ring[] = {1, 1, 1, 1};
  for (const auto &point : points) {
    const int x = cell.x(point.x), y = cell.y(point.y), r = 4 * kPlotScale;
    OIIO::ImageBufAlgo::render_box(canvas, x - r, y - r, x + r, y + r, colour, true);
    OIIO::ImageBufAlgo::render_box(canvas, x - r, y - r, x + r, y + r, ring, false);
  }
}

// The text sits 20 canvas pixels above the cell, in the 60 kept for the title. A font that can't
// be loaded makes render_text return false.
void drawTitle(OIIO::ImageBuf &canvas, const PlotCell &cell, const std::string &title) {
  const float text[] = {0.85f, 0.85f, 0.85f, 1};
  if (!OIIO::ImageBufAlgo::render_text(canvas, cell.left, cell.top - 10 * kPlotScale, title,
                                       16 * kPlotScale, kFontPath, text))
    throw std::runtime_error("cannot draw the plot's text with the font " + std::string(kFontPath) +
                             " (install fonts-dejavu-core): " + canvas.geterror());
}

// The canvas filtered down to the plot's size, written as 8-bit RGB.
void saveScaledDown(const OIIO::ImageBuf &canvas, const std::string &path) {
  // The target gets its size and format up front, since resize fills the image it is given.
  OIIO::ImageBuf small(OIIO::ImageSpec(canvas.spec().width / kPlotScale,
                                       canvas.spec().height / kPlotScale, 4,
                                       OIIO::TypeDesc::FLOAT));
  OIIO::ImageBufAlgo::resize(small, canvas);
  // Keeps the first three channels and drops alpha.
  OIIO::ImageBuf rgb = OIIO::ImageBufAlgo::channels(small, 3, {});
  OIIO::ImageSpec spec = rgb.spec();
  // The spec is set to 8 bits for the file, while the pixels are fetched and passed on as floats.
  spec.set_format(OIIO::TypeDesc::UINT8);
  std::vector<float> pixels(spec.image_pixels() * std::size_t(spec.nchannels));
  if (!rgb.get_pixels(rgb.roi(), OIIO::TypeDesc::FLOAT, pixels.data()))
    throw std::runtime_error(path + ": cannot draw the plot: " + rgb.geterror());
  saveImage(path, spec, OIIO::TypeDesc::FLOAT, pixels.data());
}

} // namespace

CurveSamples sampleCurves(const std::shared_ptr<hostkit::EffectLibrary> &library,
                          const std::vector<presets::Assignment> &look) {
  Grader grader(library);
  const auto &params = grader.parameters();
  // The full look must be in place before the slots are read, because the render calls below
  // replace it.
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
    // Sample 4 is 1.0 and sample 1020 is 255. inputs keeps this scale, while the picture holds the
    // same value divided by 255.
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
    // setLook starts from the defaults each time, so the master's render carries nothing over from
    // the channel curves' render.
    grader.setLook(only);
    const Picture out = grader.grade(ramp, kPixelFormatBGRA_Float);
    // Copies the floats out before the picture goes away: four per sample, in the order B, G, R,
    // A.
    return std::vector<float>(reinterpret_cast<const float *>(out.pixels.data()),
                              reinterpret_cast<const float *>(out.pixels.data()) +
                                  4 * kSampleCount);
  };
  // One render serves three curves, each read from its own channel. The master is rendered apart
  // from them, so that its plot doesn't show the channel curves' effect too.
  const auto channels = render({Curve::Red, Curve::Green, Curve::Blue});
  const auto master = render({Curve::Master});
  for (auto &v : samples.values)
    v.resize(kSampleCount);
  for (int i = 0; i < kSampleCount; ++i) {
    // The master is read from the red channel of its own render; all results go back to the 0..255
    // scale of inputs.
    samples.values[0][size_t(i)] = master[size_t(4 * i + 2)] * 255.0f;
    samples.values[1][size_t(i)] = channels[size_t(4 * i + 2)] * 255.0f; // B G R A
    samples.values[2][size_t(i)] = channels[size_t(4 * i + 1)] * 255.0f;
    samples.values[3][size_t(i)] = channels[size_t(4 * i)] * 255.0f;
  }
  return samples;
}

// Counts pixels per bin after conversion to float; luma fills the master's row. The array starts
// zeroed because the loop only adds to it.
Histograms histogramsOf(const Picture &picture) {
  const Picture working = convertPicture(picture, kPixelFormatBGRA_Float);
  const float *p = reinterpret_cast<const float *>(working.pixels.data());
  Histograms histograms{};
  // 0.5 goes to bin 128. 1.0 would give 256 and is clamped to 255; values below 0 go to bin 0.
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

// Without histograms the cells show only the curves. The single-thread setting holds until this
// function returns, so the scaling down and saving run under it too.
void drawCurvePlot(const CurveSamples &curves, const std::optional<Histograms> &histograms,
                   const std::string &path) {
  const OiioThreadsAtOne oneThread;
  OIIO::ImageBuf canvas(
      OIIO::ImageSpec(2 * kPlotCellWidth, 2 * kPlotCellHeight, 4, OIIO::TypeDesc::FLOAT));
  const float background[] = {0.09f, 0.09f, 0.10f, 1};
  OIIO::ImageBufAlgo::fill(canvas, background);
  // The order is the layering: the panel covers the background, the histogram lies under the grid,
  // and the curve and its points come on top.
  for (int c = 0; c < kCurveCount; ++c) {
    const PlotCell cell = plotCellOf(c);
    OIIO::cspan<float> colour = kCurveColours[c];
    drawPanel(canvas, cell);
    if (histograms)
      drawHistogram(canvas, cell, (*histograms)[size_t(c)], colour);
    drawGrid(canvas, cell);
    drawCurve(canvas, cell, curves.inputs, curves.values[size_t(c)], colour);
    drawControlPoints(canvas, cell, curves.points[size_t(c)], colour);
    drawTitle(canvas, cell,
              std::string(kCurveTitles[c]) + "   " +
                  std::to_string(curves.points[size_t(c)].size()) + " points");
  }
  saveScaledDown(canvas, path);
}

} // namespace rgbcurves
