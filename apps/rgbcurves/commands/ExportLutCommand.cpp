// rgbcurves export-lut: the look as a colour lookup table, sampled through the effect itself:
// a .cube file (1D or 3D) or a Hald CLUT picture.
#include <cstdio>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/LutExport.h"

namespace rgbcurves {

int runExportLut(const ExportLutOptions &options) {
  const LutRequest request{options.output, options.oneD,  options.threeD,
                           options.size,   options.level, options.title};
  checkLutRequest(request);

  const auto library = hostkit::EffectLibrary::load(locateEffect(options.effect));
  Grader grader(library);
  std::vector<LookItem> items;
  for (const auto &look : options.looks)
    items.push_back({LookItem::Kind::Look, look});
  items.insert(items.end(), options.look.begin(), options.look.end());
  const LutWritten written = exportLut(
      grader, buildLook(items, grader.parameters()), request, [](const std::string &warning) {
        std::fprintf(stderr, "rgbcurves: warning: %s\n", warning.c_str());
      });
  // Some tools take only 3D tables and leave a picture ungraded on a 1D one, without a word.
  if (!written.threeD && !options.oneD)
    std::fprintf(stderr,
                 "rgbcurves: note: %s: a 1D table (%d entries), which FFmpeg's lut1d and "
                 "OpenColorIO read; for tools that read only 3D tables (darktable's LUT 3D "
                 "module) give --3d\n",
                 options.output.c_str(), written.size);
  return 0;
}

} // namespace rgbcurves
