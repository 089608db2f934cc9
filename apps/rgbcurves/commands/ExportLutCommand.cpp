// rgbcurves export-lut: the look as a colour lookup table, sampled through the effect itself:
// a .cube file (1D or 3D) or a Hald CLUT picture.
#include <cstdio>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/LutExport.h"

namespace rgbcurves {

// Turns the options into a LutRequest, has exportLut sample the look through the effect, and uses
// what that returns to tell the user which type of table came out.
int runExportLut(const ExportLutOptions &options) {
  const LutRequest request{options.output, options.oneD,  options.threeD,
                           options.size,   options.level, options.title};
  // Comes before the effect is loaded, so a request that cannot be met fails without starting
  // anything.
  checkLutRequest(request);

  const auto library = hostkit::EffectLibrary::load(locateEffect(options.effect));
  Grader grader(library);
  // Looks given by position first, then the look options, the same order as in export-curves.
  std::vector<LookItem> items;
  for (const auto &look : options.looks)
    items.push_back({LookItem::Kind::Look, look});
  items.insert(items.end(), options.look.begin(), options.look.end());
  // The result is kept because the request may leave the type open: threeD and size in it say what
  // was really written. Warnings go to standard error and do not end the export.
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

// Only declares the options and binds them to the struct; the work waits for runExportLut after
// parsing.
void declareExportLut(CLI::App &command, ExportLutOptions &options) {
  command.description("Write the look as a colour lookup table: .cube (1D or 3D) or a Hald "
                      "CLUT picture (.png, .tif), sampled through the effect");
  addLooksThenOutput(command, options.looks, options.output,
                     "Looks by name or path, applied first, in order; then the table to write, "
                     "whose extension chooses the type");
  addLookOptions(command, options.look);
  // The pointer is kept so that --3d can exclude this flag: giving both is a parse error. Giving
  // neither leaves the choice to the export, and that is the case in which the note about a 1D
  // table can appear.
  auto *oneD = command.add_flag("--1d", options.oneD,
                                "A 1D table (the default when the qualifier selects every "
                                "pixel alike; refused when it does not): FFmpeg's lut1d and "
                                "OpenColorIO read it, darktable's LUT 3D module does not");
  command
      .add_flag("--3d", options.threeD,
                "A 3D table even when a 1D one would hold the look: for tools that read "
                "only 3D tables (darktable's LUT 3D module); FFmpeg's lut3d, "
                "OpenColorIO and Hald CLUT readers take it too")
      ->excludes(oneD);
  // The limits differ between 1D and 3D, so no single range is attached here as it is for --level:
  // 1024 fits a 1D table but not a 3D one.
  command.add_option("--size", options.size,
                     "Entries per channel: 2 to 65536 for 1D (default 1024), 17 to 65 for 3D "
                     "(default 33)");
  // A level of 7 or 17 is refused while parsing.
  command.add_option("--level", options.level, "Hald CLUT level, 8 to 16 (default 8)")
      ->check(CLI::Range(8, 16));
  command.add_option("--title", options.title, "The .cube TITLE (default: the output's name)");
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves export-lut warm-skin warm-skin.cube",
                        "rgbcurves export-lut --preset look.json look.cube --3d --size 65",
                        "rgbcurves export-lut teal-orange teal-orange.png --level 12"});
}

} // namespace rgbcurves
