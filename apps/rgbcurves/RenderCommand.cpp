// rgbcurves render: one image or one video, graded with the look of the command line.
#include "apps/rgbcurves/Commands.h"
#include "apps/rgbcurves/EffectLocation.h"
#include "apps/rgbcurves/Grader.h"
#include "apps/rgbcurves/ImageFile.h"
#include "apps/rgbcurves/ImageSaving.h"
#include "apps/rgbcurves/OutputFile.h"
#include "apps/rgbcurves/VideoFile.h"

namespace rgbcurves {

int runRender(const RenderOptions &options) {
  checkOutputPath(options.input, options.output);
  const bool video = isVideoPath(options.input);
  // Input and output have to be of the same kind, so clip.mov to still.png is refused before the
  // effect is loaded.
  if (video != isVideoPath(options.output))
    throw std::runtime_error(options.output + ": " +
                             (video ? "a video grades into a video: expected a video extension "
                                      "such as .mp4, .mov or .mkv"
                                    : "an image grades into an image: expected an image "
                                      "extension such as .png, .tif or .exr"));
  if (!video)
    checkImageOutputPath(options.output);
  const auto library = loadEffect(options.effect);
  Grader grader(library);
  const auto look = buildLook(options.look, grader.parameters());
  std::shared_ptr<const presets::Timeline> timeline;
  // The timeline is read against the effect's parameters, so the grader has to exist by now. The
  // pointer stays null when no timeline is asked for.
  if (!options.timeline.empty())
    timeline = std::make_shared<const presets::Timeline>(
        presets::readTimelineFile(options.timeline, grader.parameters(), lookFolders()));
  // Code 0 means that no format was asked for; a still image is then graded in its own format.
  const PixelFormatCode format =
      options.format.empty() ? PixelFormatCode{0} : hostkit::formatCode(options.format);

  if (video) {
    // On this path the grader above has only supplied parameters: the job carries the library,
    // look and timeline instead.
    VideoJob job{options.input, options.output,  library,         look,
                 format,        options.threads, options.encoder, timeline};
    gradeVideo(job);
    return 0;
  }
  const ImageFile image = readImage(options.input, options.maxPixels);
  if (timeline) {
    // A picture has one moment: time 0.
    auto values = timeline->valuesAt(0);
    // The look follows the timeline's values, the same order that FrameWorker::grade uses for
    // video frames.
    values.insert(values.end(), look.begin(), look.end());
    grader.setLook(values);
  } else {
    grader.setLook(look);
  }
  grader.setPixelAspect(image.pixelAspect);
  const Picture graded = grader.grade(image.picture, format ? format : image.picture.format);
  // The image that was read is passed as the model, so the file keeps its data type and metadata
  // even when another format was used for grading.
  writeImage(options.output, graded, image);
  return 0;
}

} // namespace rgbcurves
