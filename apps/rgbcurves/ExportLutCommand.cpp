// rgbcurves export-lut: the look as a colour lookup table, sampled through the effect itself:
// a .cube file (1D or 3D) or a Hald CLUT picture.
#include <cstdio>

#include "apps/rgbcurves/Commands.h"
#include "apps/rgbcurves/EffectLocation.h"
#include "apps/rgbcurves/Grader.h"
#include "apps/rgbcurves/LutExport.h"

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
  exportLut(grader, buildLook(items, grader.parameters()), request, [](const std::string &warning) {
    std::fprintf(stderr, "rgbcurves: warning: %s\n", warning.c_str());
  });
  return 0;
}

} // namespace rgbcurves
