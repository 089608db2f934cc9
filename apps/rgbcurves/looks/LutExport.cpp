/*
 * Exports a look by running a lattice of colours through the effect and writing the results as a
 * table. Each export checks its request, applies the look to the shared grader, and only then
 * reads parameter values back from the host to decide whether a 1D table can hold the look. The
 * samples then go to the text or picture writers, with text saved through a temporary file that
 * replaces the target on commit. The grader keeps the applied look afterwards.
 */
#include "apps/rgbcurves/looks/LutExport.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "apps/rgbcurves/looks/LutFile.h"
#include "apps/rgbcurves/output/OutputFile.h"
#include "presets/TextHelpers.h"

namespace rgbcurves {
namespace {

constexpr int kDefault1DSize = 1024;
constexpr int kDefault3DSize = 33;
constexpr int kDefaultHaldLevel = 8;

std::string lowerExtension(const std::string &path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char &c : extension)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Reads the host's current value, so the answer depends on the look last applied to the grader. An
// unknown symbol throws instead of passing for a zero.
double valueOf(Grader &grader, const char *symbol) {
  const hostkit::ParameterInfo *param = grader.host().findParameter(symbol);
  if (!param)
    throw std::runtime_error(std::string("the effect defines no parameter ") + symbol);
  return grader.host().value(param->index);
}

// Whether the qualifier tests no pixel value, so every pixel gets the same weight: the hue
// window is the whole circle and the saturation and luma ranges are full, judged in single
// precision as the effect judges them.
bool qualifierTestsNothing(Grader &grader) {
  auto fraction = [&](const char *symbol) { return float(valueOf(grader, symbol)) / 100.0f; };
  auto full = [&](const char *range) {
    const std::string r = range;
    return fraction((r + "_START_THRESHOLD").c_str()) <= 1e-6f &&
           fraction((r + "_START_SOFTNESS").c_str()) <= 1e-6f &&
           fraction((r + "_END_SOFTNESS").c_str()) <= 1e-6f &&
           fraction((r + "_END_THRESHOLD").c_str()) >= 0.999999f;
  };
  const float offset = float(valueOf(grader, "HUE_OFFSET"));
  // Shifts a threshold by the offset and wraps a negative result once around the circle: threshold
  // 10 with offset 0.25 gives 0.1 - 0.25 = -0.15, so 0.85.
  auto hueEnd = [&](const char *symbol) {
    float v = fraction(symbol) - offset;
    return v < 0 ? v + 1.0f : v;
  };
  // With offset 0.5, thresholds 0 and 100 both land on 0.5 and count as the whole circle. Two
  // equal thresholds would also meet there, so the second test demands an end above the start.
  const bool wholeCircle =
      hueEnd("HUE_START_THRESHOLD") == hueEnd("HUE_END_THRESHOLD") &&
      float(valueOf(grader, "HUE_END_THRESHOLD")) > float(valueOf(grader, "HUE_START_THRESHOLD"));
  return wholeCircle && full("SATURATION") && full("LUMA");
}

// The effect's output for a picture of lattice colours, in the float layout: no rounding on
// the way in or out.
std::vector<RGB> sample(Grader &grader, const std::vector<RGB> &inputs, int width) {
  // The number of inputs must be a multiple of width, or the division drops the remainder and the
  // loop below writes past the picture.
  const int height = int(inputs.size()) / width;
  Picture picture(width, height, kPixelFormatBGRA_Float);
  float *pixel = reinterpret_cast<float *>(picture.pixels.data());
  for (size_t i = 0; i < inputs.size(); ++i) {
    // The float layout stores blue first while RGB holds red first, so the channels are swapped
    // here and swapped back when the result is read.
    pixel[4 * i] = inputs[i][2];
    pixel[4 * i + 1] = inputs[i][1];
    pixel[4 * i + 2] = inputs[i][0];
    pixel[4 * i + 3] = 1.0f;
  }
  const Picture out = grader.grade(picture, kPixelFormatBGRA_Float);
  const float *result = reinterpret_cast<const float *>(out.pixels.data());
  std::vector<RGB> outputs(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    outputs[i] = {result[4 * i + 2], result[4 * i + 1], result[4 * i]};
  return outputs;
}

// A ramp of greys one row high, so one pass gives all three channels' curves: at size 256, entry
// 51 is the output for 51 / 255 = 0.2. The size must be at least 2, since size - 1 is the divisor.
Lut sample1D(Grader &grader, int size) {
  std::vector<RGB> inputs(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    const float v = float(i) / float(size - 1);
    inputs[size_t(i)] = {v, v, v};
  }
  return {false, size, sample(grader, inputs, size)};
}

// Red is the innermost loop, which puts colour (r, g, b) at index r + size * g + size * size * b:
// at size 33, (1, 2, 0) is entry 67. The picture is size * size wide and size high, 1089 by 33
// here, so each row holds one blue step.
Lut sample3D(Grader &grader, int size) {
  std::vector<RGB> inputs;
  inputs.reserve(size_t(size) * size_t(size) * size_t(size));
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r)
        inputs.push_back(
            {float(r) / float(size - 1), float(g) / float(size - 1), float(b) / float(size - 1)});
  return {true, size, sample(grader, inputs, size * size)};
}

} // namespace

void checkLutRequest(const LutRequest &request) {
  const std::string extension = lowerExtension(request.output);
  const bool cube = extension == ".cube";
  const bool hald = extension == ".png" || extension == ".tif" || extension == ".tiff";
  if (!cube && !hald)
    throw LutRefusal(request.output + ": unknown table type \"" + extension +
                     "\": expected .cube, or .png or .tif for a Hald CLUT picture");
  // Zero for size or level means the option was not given, so only a value actually set is
  // refused.
  if (hald && (request.oneD || request.size))
    throw LutRefusal(request.output + ": a Hald picture takes --level, not " +
                     std::string(request.oneD ? "--1d" : "--size"));
  if (cube && request.level)
    throw LutRefusal(request.output + ": a .cube file takes --size, not --level");
  // The table has level * level entries per channel and the picture is level^3 pixels wide, so
  // these limits span 64 entries and 512 pixels up to 256 entries and 4096 pixels.
  if (request.level && (request.level < 8 || request.level > 16))
    throw LutRefusal("--level " + std::to_string(request.level) +
                     ": a Hald picture takes levels 8 to 16");
  // The empty input skips the comparison of output with input, as a look has no input picture to
  // overwrite.
  checkOutputPath("", request.output);
}

namespace {

// Applies look to grader as a table of single colours can hold it: refused for views that are
// no colours, Soften left out with a word.
void applyTableLook(Grader &grader, std::vector<presets::Assignment> look,
                    const std::string &output,
                    const std::function<void(const std::string &)> &warn) {
  // Comes before the checks, since they read the values the host holds once the look is applied.
  grader.setLook(look);
  // What a table of colours cannot be: a view of something else, or a picture in two parts.
  const std::pair<const char *, const char *> views[] = {
      {"VIEW_MODE", "the Luma view (VIEW_MODE is Luma)"},
      {"SHOW_MASK", "the mask view (SHOW_MASK is on)"},
      {"SHOW_SPLIT_VIEW", "a split view (SHOW_SPLIT_VIEW is on)"},
  };
  for (const auto &[symbol, what] : views) {
    const double value = valueOf(grader, symbol);
    // VIEW_MODE passes only at 1, the two switches only at 0.
    if (std::string(symbol) == "VIEW_MODE" ? value != 1 : value != 0)
      throw LutRefusal(output + ": a colour table cannot hold " + what +
                       ": switch it off to export the look");
  }
  // Soften blurs the mask across neighbouring pixels: no table of single colours holds it.
  if (const double soften = valueOf(grader, "SOFTEN"); soften != 0) {
    warn(output + ": the table leaves out Soften (" + presets::text::number(soften) +
         "): it blurs the qualifier's mask across neighbouring pixels, which a table cannot do");
    // Appended last so that it follows any Soften value the look itself sets. The pointer needs no
    // test: valueOf has already thrown if the parameter does not exist.
    look.push_back({grader.host().findParameter("SOFTEN")->index, 0});
    grader.setLook(look);
  }
}

} // namespace

LutWritten exportLut(Grader &grader, std::vector<presets::Assignment> look,
                     const LutRequest &request,
                     const std::function<void(const std::string &)> &warn) {
  checkLutRequest(request);
  // checkLutRequest has refused every other extension, so whatever is not .cube is a Hald picture.
  const bool hald = lowerExtension(request.output) != ".cube";
  applyTableLook(grader, std::move(look), request.output, warn);

  // With the same weight for every pixel, a 1D table can serve. This must follow applyTableLook,
  // or it would judge the grader's previous look.
  const bool uniform = qualifierTestsNothing(grader);
  if (request.oneD && !uniform)
    throw LutRefusal(request.output +
                     ": a 1D table cannot hold this look: its qualifier limits the "
                     "correction by colour; export it without --1d (a 3D table)");
  Lut lut;
  if (hald) {
    const int level = request.level ? request.level : kDefaultHaldLevel;
    lut = sample3D(grader, level * level);
    writeHaldPicture(request.output, lut, level);
  } else {
    // Opened before sampling, so a place that cannot be written fails before the costly work. If
    // anything below throws, the destructor removes the temporary file and an existing target
    // stays as it was.
    OutputFile output(request.output);
    // An explicit 1D request wins over threeD; with neither, the qualifier decides.
    const bool oneD = request.oneD || (uniform && !request.threeD);
    const int size = request.size ? request.size : oneD ? kDefault1DSize : kDefault3DSize;
    // The range depends on the kind of table: 1024 entries fit a 1D table but are refused for a 3D
    // one.
    if (oneD ? size < 2 || size > 65536 : size < 17 || size > 65)
      throw LutRefusal("--size " + std::to_string(size) + ": a " +
                       (oneD ? "1D table takes 2 to 65536" : "3D table takes 17 to 65") +
                       " entries per channel");
    lut = oneD ? sample1D(grader, size) : sample3D(grader, size);
    const std::string title = request.title.empty()
                                  ? std::filesystem::path(request.output).stem().string()
                                  : request.title;
    const std::string text = cubeText(lut, title);
    output.write(text.data(), text.size());
    // Without this call the destructor would discard the written text.
    output.commit();
  }
  return {lut.threeD, lut.size};
}

// Takes any file extension, unlike exportLut, and has no 3D fallback: a look limited by its
// qualifier is refused before the output file is opened.
void exportGimpCurves(Grader &grader, std::vector<presets::Assignment> look,
                      const std::string &output,
                      const std::function<void(const std::string &)> &warn) {
  checkOutputPath("", output);
  applyTableLook(grader, std::move(look), output, warn);
  if (!qualifierTestsNothing(grader))
    throw LutRefusal(output + ": GIMP's curves cannot hold this look: its qualifier limits the "
                              "correction by colour; export a 3D table with export-lut");
  const Lut lut = sample1D(grader, kGimpSamples);
  OutputFile file(output);
  const std::string text = gimpCurvesText(lut);
  file.write(text.data(), text.size());
  file.commit();
}

} // namespace rgbcurves
