// rgbcurves plot: the look's curves, as the effect evaluates them, drawn to a picture.
#include "apps/rgbcurves/Commands.h"
#include "apps/rgbcurves/CurvePlot.h"
#include "apps/rgbcurves/EffectLocation.h"
#include "apps/rgbcurves/Grader.h"
#include "apps/rgbcurves/ImageFile.h"
#include "apps/rgbcurves/ImageSaving.h"
#include "apps/rgbcurves/OutputFile.h"

namespace rgbcurves {

int runPlot(const PlotOptions &options) {
  // Both path checks come before the effect is loaded, so a bad output fails early. The image is
  // optional, and an empty one passes.
  checkOutputPath(options.image, options.output);
  checkImageOutputPath(options.output);
  const auto library = loadEffect(options.effect);
  // This temporary Grader serves only to supply the parameters that the items are parsed against;
  // sampleCurves gets the library itself.
  const auto look = buildLook(options.look, Grader(library).parameters());
  std::optional<Histograms> histograms;
  if (!options.image.empty())
    histograms = histogramsOf(readImage(options.image, options.maxPixels).picture);
  const CurveSamples curves = sampleCurves(library, look);
  drawCurvePlot(curves, histograms, options.output);
  return 0;
}

} // namespace rgbcurves
