// rgbcurves demo: the built-in sample graded with the built-in look, written as the graded
// picture, the mask view, a split view and the curve plot. Prints only their paths.
#include <cstdio>
#include <filesystem>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/CurvePlot.h"
#include "apps/rgbcurves/pictures/DemoSample.h"
#include "apps/rgbcurves/pictures/ImageFile.h"

namespace rgbcurves {

// Grades one sample three times through a single Grader, then draws the curves. The paths are
// collected in written and printed after the last file is done, so a step that throws leaves
// standard output empty.
int runDemo(const DemoOptions &options) {
  std::error_code error;
  // An OUTDIR that exists already sets no error, so the demo can be run into the same directory
  // again.
  std::filesystem::create_directories(options.directory, error);
  if (error)
    throw std::runtime_error(options.directory +
                             ": cannot create the directory: " + error.message());
  const auto library = loadEffect(options.effect);
  Grader grader(library);
  const auto &params = grader.parameters();
  const auto look = presets::readJsonPreset(kDemoLook, "the demo look", params);
  const Picture sample = makeDemoSample();

  // The sample comes from no file, so the ImageFile that writeImage asks for is made up here: the
  // sample's size with three 8-bit channels.
  ImageFile like;
  like.spec = OIIO::ImageSpec(sample.width, sample.height, 3, OIIO::TypeDesc::UINT8);
  // Absolute, so that what is printed names the files from wherever it is read.
  const auto path = [&](const char *name) {
    return std::filesystem::absolute(std::filesystem::path(options.directory) / name).string();
  };
  std::vector<std::string> written;
  // Every picture starts from a fresh copy of look with its own extra settings after it. look
  // itself is never changed, so SHOW_MASK=on for mask.png is not in the list that split.png gets.
  const auto gradeInto = [&](const char *name, const std::vector<presets::Assignment> &extra) {
    auto assignments = look;
    assignments.insert(assignments.end(), extra.begin(), extra.end());
    grader.setLook(assignments);
    writeImage(path(name), grader.grade(sample, sample.format), like);
    written.push_back(path(name));
  };
  gradeInto("graded.png", {});
  gradeInto("mask.png", {presets::parseSetItem("SHOW_MASK=on", params)});
  gradeInto("split.png",
            presets::parseSetList(
                "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_LAYOUT=Vertical;SPLIT_VIEW_PERCENT=50", params));
  // The plot gets look alone, without the mask or split settings of the pictures above.
  drawCurvePlot(sampleCurves(library, look), histogramsOf(sample), path("curves.png"));
  written.push_back(path("curves.png"));

  for (const auto &file : written)
    std::printf("%s\n", file.c_str());
  return 0;
}

void declareDemo(CLI::App &command, DemoOptions &options) {
  command.description("Grade a built-in sample with a built-in look; prints the paths it writes");
  command.add_option("OUTDIR", options.directory, "Directory for the pictures")
      ->capture_default_str();
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves demo", "rgbcurves demo /tmp/rgbcurves-demo"});
}

} // namespace rgbcurves
