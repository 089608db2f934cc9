// rgbcurves export-curves: the look's four curves as an .acv curve file, the layout --preset
// reads back.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/LutExport.h"
#include "apps/rgbcurves/output/OutputFile.h"

namespace rgbcurves {
namespace {

// What a curve file cannot hold, when the look sets it away from the default.
constexpr const char *kLeftOut[] = {"VIEW_MODE",
                                    "SHOW_MASK",
                                    "SHOW_SPLIT_VIEW",
                                    "HUE_START_THRESHOLD",
                                    "HUE_START_SOFTNESS",
                                    "HUE_END_THRESHOLD",
                                    "HUE_END_SOFTNESS",
                                    "HUE_OFFSET",
                                    "SATURATION_START_THRESHOLD",
                                    "SATURATION_START_SOFTNESS",
                                    "SATURATION_END_THRESHOLD",
                                    "SATURATION_END_SOFTNESS",
                                    "LUMA_START_THRESHOLD",
                                    "LUMA_START_SOFTNESS",
                                    "LUMA_END_THRESHOLD",
                                    "LUMA_END_SOFTNESS",
                                    "SOFTEN",
                                    "EDGE_THINNING",
                                    "INVERT"};

} // namespace

// The format is settled and checked against the extension before the effect is loaded. The gimp
// format is then handed whole to exportGimpCurves; for acv the look is set on the effect's host
// and the curve points are read back from its parameters, rounded and written here.
int runExportCurves(const ExportCurvesOptions &options) {
  // Compared in lower case, so LOOK.ACV passes as .acv. The cast matters: std::tolower is
  // undefined for a negative char, which a byte outside ASCII can be.
  std::string extension = std::filesystem::path(options.output).extension().string();
  for (char &c : extension)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  const bool gimpExtension = extension == ".curves" || extension == ".crv";
  // An explicit --format wins, then the extension. Any other extension falls to acv, so look.txt
  // without --format is refused by the next check, whose message also points to --format gimp.
  const std::string format = !options.format.empty() ? options.format
                             : gimpExtension         ? "gimp"
                                                     : "acv";
  if (format == "acv" && extension != ".acv")
    throw std::runtime_error(options.output + ": expected an .acv curve file, found \"" +
                             extension + "\" (--format gimp writes GIMP's curves)");
  if (format == "gimp" && !gimpExtension)
    throw std::runtime_error(options.output +
                             ": expected a GIMP curves file (.curves or .crv), "
                             "found \"" +
                             extension + "\"");
  // This command has no input picture, hence the empty first path.
  checkOutputPath("", options.output);
  const auto library = loadEffect(options.effect);
  Grader grader(library);
  // The looks given by position go in before those given as options, as the help promises;
  // buildLook gets them in that order.
  std::vector<LookItem> items;
  for (const auto &look : options.looks)
    items.push_back({LookItem::Kind::Look, look});
  items.insert(items.end(), options.look.begin(), options.look.end());
  // This path returns before the left-out warning and the rounding below, which concern the acv
  // file only. Its own warnings come through the callback.
  if (format == "gimp") {
    exportGimpCurves(grader, buildLook(items, grader.parameters()), options.output,
                     [](const std::string &warning) {
                       std::fprintf(stderr, "rgbcurves: warning: %s\n", warning.c_str());
                     });
    return 0;
  }
  // Must come before the host.value calls below: they read the look back as the parameter values
  // it left.
  grader.setLook(buildLook(items, grader.parameters()));
  hostkit::Host &host = grader.host();

  std::string leftOut;
  // A symbol the effect does not define is skipped. With SOFTEN and INVERT away from their
  // defaults, the warning ends in "SOFTEN, INVERT"; it does not stop the export.
  for (const char *symbol : kLeftOut)
    if (const auto *param = host.findParameter(symbol);
        param && host.value(param->index) != param->defaultValue)
      leftOut += (leftOut.empty() ? "" : ", ") + std::string(symbol);
  if (!leftOut.empty())
    std::fprintf(stderr,
                 "rgbcurves: warning: %s: a curve file holds the four curves only; it leaves "
                 "out %s\n",
                 options.output.c_str(), leftOut.c_str());

  std::array<std::vector<presets::CurvePoint>, presets::kCurveCount> curves;
  bool rounded = false;
  for (int c = 0; c < presets::kCurveCount; ++c) {
    std::array<presets::CurvePoint, presets::kPointsPerCurve> slots;
    // Each slot is two parameters, one for x and one for y; the bool passed to curvePointIndex
    // chooses y.
    for (int p = 0; p < presets::kPointsPerCurve; ++p)
      slots[size_t(p)] = {
          host.value(presets::curvePointIndex(presets::Curve(c), p, false, host.parameters())),
          host.value(presets::curvePointIndex(presets::Curve(c), p, true, host.parameters()))};
    auto points = presets::activePoints(slots);
    if (points.empty()) // no points: the curve passes values through
      points = {{0, 0}, {255, 255}};
    for (auto &point : points) {
      // std::round takes halves away from zero: a point at 63.5, 128 becomes 64, 128 and sets
      // rounded, while one at 64, 128 stays as it is. The flag is shared by all the curves, so the
      // note is printed once at most.
      const presets::CurvePoint whole{std::round(point.x), std::round(point.y)};
      rounded = rounded || !(whole == point);
      point = whole;
    }
    curves[size_t(c)] = points;
  }
  if (rounded)
    std::fprintf(stderr,
                 "rgbcurves: note: %s: point coordinates rounded to whole numbers, as a curve "
                 "file holds them\n",
                 options.output.c_str());

  const std::vector<uint8_t> bytes = presets::writeCurveFile(curves);
  // The bytes go to the temporary path, and commit is reached only when all of them were written.
  OutputFile output(options.output);
  std::ofstream file(output.temporaryPath(), std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  // Closed before the test because buffered bytes may reach the disk only now; a full disk can
  // show up first in this call.
  file.close();
  if (!file)
    throw std::runtime_error(options.output + ": cannot write the file");
  output.commit();
  return 0;
}

// The options are bound by reference, so the struct must live until parsing is over.
void declareExportCurves(CLI::App &command, ExportCurvesOptions &options) {
  command.description("Write the look's curves as an .acv curve file (the layout --preset "
                      "reads; FFmpeg's curves filter takes it as psfile), or as GIMP's Curves "
                      "settings (.curves, --format gimp)");
  addLooksThenOutput(command, options.looks, options.output,
                     "Looks by name or path, applied first, in order; then the file to write");
  // IsMember refuses other words while parsing, so runExportCurves meets acv, gimp or, when the
  // option is not given, an empty string.
  command
      .add_option("--format", options.format,
                  "acv: the four curves' points; gimp: GIMP's Curves settings with the effect's "
                  "whole chain per channel as explicit curves, exact on 8-bit pictures "
                  "(default: by the extension, .acv or .curves/.crv)")
      ->check(CLI::IsMember({"acv", "gimp"}));
  addLookOptions(command, options.look);
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves export-curves warm-skin warm-skin.acv",
                        "rgbcurves export-curves --preset look.json look.curves"});
}

} // namespace rgbcurves
