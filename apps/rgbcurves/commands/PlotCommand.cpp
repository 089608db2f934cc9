// rgbcurves plot: the look's curves, as the effect evaluates them, drawn to a picture.
#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/CurvePlot.h"
#include "apps/rgbcurves/output/OutputFile.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/pictures/ImageSaving.h"

namespace rgbcurves {

// Both checks of the output path come before the effect is loaded and the picture read, so a bad
// path costs no work.
int runPlot(const PlotOptions &options) {
  checkOutputPath(options.image, options.output);
  checkImageOutputPath(options.output);
  const auto library = loadEffect(options.effect);
  // This Grader is needed only for its parameters and lives to the end of the statement, long
  // enough for buildLook to use them. The sampling below is given the library instead.
  const auto look = buildLook(options.look, Grader(library).parameters());
  // Stays empty without --image, and the curves are then drawn with no histograms behind them.
  std::optional<Histograms> histograms;
  if (!options.image.empty())
    histograms = histogramsOf(readImage(options.image, options.maxPixels).picture);
  const CurveSamples curves = sampleCurves(library, look);
  drawCurvePlot(curves, histograms, options.output);
  return 0;
}

// Only --output is required; without look options the plot is made from whatever buildLook gives
// for an empty list.
void declarePlot(CLI::App &command, PlotOptions &options) {
  command.description(
      "Draw the four curves as the effect evaluates them, with their control points");
  addLookOptions(command, options.look);
  command.add_option("--image", options.image,
                     "A picture whose channel histograms are drawn behind the curves");
  command.add_option("-o,--output", options.output, "The plot to write (PNG, JPEG, ...)")
      ->required();
  addMaxPixelsOption(command, options.maxPixels);
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves plot --look teal-orange -o curves.png",
                        "rgbcurves plot --preset look.json --image in.png -o curves.png"});
}

} // namespace rgbcurves
