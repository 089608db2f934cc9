// rgbcurves demo: the built-in sample graded with the built-in look, written as the graded
// picture, the mask view, a split view and the curve plot. Prints only their paths.
#include <cstdio>
#include <filesystem>

#include "apps/rgbcurves/Commands.h"
#include "apps/rgbcurves/CurvePlot.h"
#include "apps/rgbcurves/DemoSample.h"
#include "apps/rgbcurves/EffectLocation.h"
#include "apps/rgbcurves/Grader.h"
#include "apps/rgbcurves/ImageFile.h"
#include "apps/rgbcurves/OutputFile.h"

namespace rgbcurves {

int runDemo(const DemoOptions &options) {
  std::error_code error;
  // A directory that already exists is no error here, so the demo can run again into the same
  // place.
  std::filesystem::create_directories(options.directory, error);
  if (error)
    throw std::runtime_error(options.directory +
                             ": cannot create the directory: " + error.message());
  const auto library = hostkit::EffectLibrary::load(locateEffect(options.effect));
  Grader grader(library);
  const auto &params = grader.parameters();
  const auto look = presets::readJsonPreset(kDemoLook, "the demo look", params);
  const Picture sample = makeDemoSample();

  // Takes the place of a file that was read: only spec is filled in, which asks writeImage for
  // three 8-bit channels and so drops the alpha.
  ImageFile like;
  like.spec = OIIO::ImageSpec(sample.width, sample.height, 3, OIIO::TypeDesc::UINT8);
  const auto path = [&](const char *name) {
    return (std::filesystem::path(options.directory) / name).string();
  };
  std::vector<std::string> written;
  // Each call starts from a new copy of the look and appends its own extras, so the list for
  // split.png holds no SHOW_MASK entry left from mask.png.
  const auto gradeInto = [&](const char *name, const std::vector<presets::Assignment> &extra) {
    auto assignments = look;
    assignments.insert(assignments.end(), extra.begin(), extra.end());
    grader.setLook(assignments);
    OutputFile output(path(name));
    // Commit has to follow the write: if grading or writing throws, output goes out of scope
    // uncommitted and its temporary file is removed.
    writeImage(output.temporaryPath(), grader.grade(sample, sample.format), like, output.target());
    output.commit();
    written.push_back(output.target());
  };
  gradeInto("graded.png", {});
  gradeInto("mask.png", {presets::parseSetItem("SHOW_MASK=on", params)});
  gradeInto("split.png",
            presets::parseSetList(
                "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_LAYOUT=Vertical;SPLIT_VIEW_PERCENT=50", params));
  OutputFile plot(path("curves.png"));
  drawCurvePlot(sampleCurves(library, look), histogramsOf(sample), plot.temporaryPath());
  plot.commit();
  written.push_back(plot.target());

  // Reached only when all four files are in place, so a failure part way prints no paths at all.
  for (const auto &file : written)
    std::printf("%s\n", file.c_str());
  return 0;
}

} // namespace rgbcurves
