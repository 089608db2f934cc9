// rgbcurves render: one image or one video, graded with the look of the command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "apps/rgbcurves/batch/JobMemory.h"
#include "apps/rgbcurves/batch/MemoryBudget.h"
#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/output/OutputFile.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/pictures/ImageSaving.h"
#include "apps/rgbcurves/pictures/QuietStderr.h"
#include "apps/rgbcurves/video/FrameMemory.h"
#include "apps/rgbcurves/video/OutputContainer.h"
#include "apps/rgbcurves/video/TimeRange.h"
#include "apps/rgbcurves/video/VideoFile.h"
#include "common/AvailableProcessors.h"
#include "hostkit/Host.h"

namespace rgbcurves {
namespace {

// JPEG's quality elsewhere is a mistake, not silently ignored. (The video settings are
// ignored for a picture: a batch hands the same settings to its pictures and its videos.)
void checkSettingsFit(const RenderOptions &options, bool video) {
  // --quality is refused for any video, whatever its output is called, and for a picture whose
  // output is not JPEG. quality is optional, so leaving it out passes.
  if (options.quality && (video || !isJpegPath(options.output)))
    throw std::runtime_error("--quality applies to JPEG output; " + options.output + " is no JPEG");
  if (!video && (!options.from.empty() || !options.to.empty()))
    throw std::runtime_error("--from and --to apply to videos; " + options.input + " is a picture");
}

// The start is included and the end is not, so --from 60 --to 60 would hold no frame and is
// refused. An end that is not given stays empty and sets no limit.
TimeRange readRange(const RenderOptions &options) {
  TimeRange range;
  if (!options.from.empty())
    range.from = parseTimePoint(options.from, "--from");
  if (!options.to.empty())
    range.to = parseTimePoint(options.to, "--to");
  if (range.to && *range.to <= range.from)
    throw std::runtime_error("--to " + options.to + " must come after --from " +
                             (options.from.empty() ? std::string("0") : options.from));
  return range;
}

} // namespace

// Checks paths, file kinds and settings first, cheapest first, then loads the effect and builds
// the look. A video goes to gradeVideo as one VideoJob; a picture is read, graded and written
// here. Both render and batch jobs pass through, a batch job being one with options.memory set.
int runRender(const RenderOptions &options) {
  // Jobs of a batch share a memory budget, which memory kept by a finished one would pass.
  if (!options.memory)
    keepFreedFrameMemory();
  // With an error_code these calls do not throw; a path that cannot be examined counts as missing.
  std::error_code error;
  if (!std::filesystem::exists(options.input, error))
    throw std::runtime_error(options.input + ": no such file");
  if (std::filesystem::is_directory(options.input, error))
    throw std::runtime_error(options.input + ": is a directory, expected an image or a video");
  // The input is probed before it is read (picture or video, then the reader's own probe): a
  // pipe or device would lose to the probes what they took.
  struct stat status {};
  // stat follows links, so a link to a regular file passes. Block devices pass too, since they can
  // be read again from the start.
  if (::stat(options.input.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISBLK(status.st_mode))
    throw std::runtime_error(options.input +
                             ": is a pipe, socket or character device, not a file: it would be "
                             "read more than once; save it to a file and give that");
  checkOutputPath(options.input, options.output);
  // A file that no picture reader takes goes to libavformat, which says what it holds (a
  // sound file: audio only); one named as a picture is read as one, which says what is wrong.
  const bool video = isVideoPath(options.input) || (!hasPictureExtension(options.input) &&
                                                    !OIIO::ImageInput::create(options.input));
  // Clears the message that a failed ImageInput::create may have left, so that it does not turn up
  // in a later error about something else.
  OIIO::geterror();
  // What is wrong with the input is said before what the output would need.
  MemoryBudget::Share share;
  if (!video) {
    const QuietStderr quiet(options.input);
    // Opens the picture for its header only: the size is needed for the memory share before any
    // pixels are read. The reader is gone at the end of this block, and readImage opens the file
    // anew.
    const auto reader = OIIO::ImageInput::open(options.input);
    if (!reader)
      throw std::runtime_error(options.input + ": cannot read the image: " + OIIO::geterror());
    const OIIO::ImageSpec &spec = reader->spec();
    if (options.memory && spec.width > 0 && spec.height > 0) {
      // Refused before it waits for memory it would never use.
      checkPixelCount(options.input, spec.width, spec.height, options.maxPixels);
      // One packed pixel has four samples, so a quarter of its bytes is the size of a sample: 4 /
      // 4 = 1 for 8-bit, 8 / 4 = 2 for 16-bit and 16 / 4 = 4 for float.
      const int sampleBytes = hostkit::packedRowBytes(1, naturalFormat(spec.format)) / 4;
      // share is declared outside this block so that it lasts until runRender returns, through the
      // reading, grading and writing of the picture.
      share = options.memory->take(pictureJobBytes(spec.width, spec.height, sampleBytes));
    }
  }
  if (video && !isVideoContainerPath(options.output))
    throw std::runtime_error(options.output +
                             ": a video grades into a video: expected a video extension such "
                             "as .mp4, .mov, .mkv or .webm (or .gif for an animated picture)");
  // Some extensions name both a video container and a picture type, as .gif does, so a picture is
  // refused only if OpenImageIO has no writer for the name.
  if (!video && isVideoContainerPath(options.output) && !OIIO::ImageOutput::create(options.output))
    throw std::runtime_error(options.output +
                             ": an image grades into an image: expected an image extension "
                             "such as .png, .tif or .exr");
  if (!video)
    checkImageOutputPath(options.output);
  checkSettingsFit(options, video);
  const TimeRange range = readRange(options);
  const auto library = loadEffect(options.effect);
  Grader grader(library);
  const auto look = buildLook(options.look, grader.parameters());
  // Stays null without --timeline, which the picture path below tests for. It is shared and const,
  // so a video job can hold it too.
  std::shared_ptr<const presets::Timeline> timeline;
  if (!options.timeline.empty())
    timeline = std::make_shared<const presets::Timeline>(
        presets::readTimelineFile(options.timeline, grader.parameters(), lookFolders()));
  // Zero stands for no --format. A picture then keeps the format it was read in; a video job gets
  // the zero as it is.
  const PixelFormatCode format =
      options.format.empty() ? PixelFormatCode{0} : hostkit::formatCode(options.format);

  if (video) {
    VideoJob job;
    job.input = options.input;
    job.output = options.output;
    job.library = library;
    job.look = look;
    job.format = format;
    // Zero threads means the option was not given: one for each processor available to the
    // process.
    job.threads = options.threads != 0 ? options.threads : int(common::availableProcessors());
    job.maxPixels = options.maxPixels;
    job.memory = options.memory;
    job.timeline = timeline;
    job.range = range;
    job.encoding.name = options.encoding.encoder;
    job.encoding.crf = options.encoding.crf;
    job.encoding.preset = options.encoding.preset;
    // No --bitrate becomes 0, which leaves the encoder to constant quality.
    job.encoding.bitRate =
        options.encoding.bitrate.empty() ? 0 : parseBitRate(options.encoding.bitrate);
    job.encoding.verbose = options.verbose;
    const VideoResult result = gradeVideo(job);
    // Streams the container cannot hold do not fail the job; they are named on standard error and
    // the exit code stays 0.
    if (!result.leftOut.empty()) {
      std::string streams;
      for (const auto &stream : result.leftOut)
        streams += (streams.empty() ? "" : ", ") + stream;
      std::fprintf(stderr, "rgbcurves: %s: left out what the %s container cannot hold: %s\n",
                   options.output.c_str(), result.container.c_str(), streams.c_str());
    }
    for (const auto &note : result.notes)
      std::fprintf(stderr, "rgbcurves: %s: %s\n", options.output.c_str(), note.c_str());
    return 0;
  }
  // Read only now, after every check above and after a batch job has taken its share of memory.
  ImageFile image = readImage(options.input, options.maxPixels);
  // The timeline's values go first in the list and the command line's look after them.
  if (timeline) {
    // A picture has one moment: time 0.
    auto values = timeline->valuesAt(0);
    values.insert(values.end(), look.begin(), look.end());
    grader.setLook(values);
  } else {
    grader.setLook(look);
  }
  // Set before grading, since it belongs to this picture and not to the look.
  grader.setPixelAspect(image.pixelAspect);
  const Picture graded = grader.grade(image.picture, format ? format : image.picture.format);
  // Dropped metadata is mentioned only with --verbose, while a note from writeImage is printed
  // either way.
  if (options.verbose && !image.leftOutMetadata.empty())
    std::fprintf(stderr, "rgbcurves: %s: left out %s, which cannot be written faithfully\n",
                 options.output.c_str(), image.leftOutMetadata.c_str());
  const std::string note = writeImage(options.output, graded, image, options.quality);
  if (!note.empty())
    std::fprintf(stderr, "rgbcurves: %s: %s\n", options.output.c_str(), note.c_str());
  return 0;
}

// Nothing is checked here against the kind of input: a picture or a video is told apart only in
// runRender, which then refuses options that do not fit.
void declareRender(CLI::App &command, RenderOptions &options) {
  command.description("Grade one image or one video");
  command.add_option("INPUT", options.input, "Image or video to grade")->required();
  command
      .add_option("OUTPUT", options.output,
                  "Where to write the result (its extension "
                  "chooses the file type)")
      ->required();
  addLookOptions(command, options.look);
  addTimelineOption(command, options.timeline);
  // The match is case-sensitive, as bgra, Bgra and BGra are three different formats. formatCode in
  // runRender therefore gets only names from this list.
  command
      .add_option("--format", options.format,
                  "Pixel format the effect gets the frames in: " + pixelFormatList() +
                      " (case matters; default: bgra for 8-bit, Bgra for 16-bit, BGra for "
                      "float)")
      ->check(CLI::IsMember(hostkit::pixelFormatNames()));
  // A typed 0 is refused, which keeps 0 free to mean that the option was not given.
  command
      .add_option("--threads", options.threads,
                  "Frames graded at once in a video (default: every "
                  "core)")
      ->check(CLI::Range(1, 1024));
  addEncoderOptions(command, options.encoding);
  addQualityOption(command, options.quality);
  // Both times are kept as text and parsed in readRange, so a malformed one is reported when the
  // job runs, not by the parser.
  command.add_option("--from", options.from,
                     "Video: grade only the frames from this time on, in seconds (75.5) "
                     "or as 1:15.5 or 0:01:15.5; the output starts there");
  command.add_option("--to", options.to,
                     "Video: grade only the frames before this time (same forms); parts "
                     "that meet hold every frame once");
  addVerboseOption(command, options.verbose);
  addMaxPixelsOption(command, options.maxPixels);
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves render in.png out.png --look warm-skin",
                        "rgbcurves render in.png out.png --preset look.json --set SOFTEN=4",
                        "rgbcurves render clip.mp4 graded.mp4 --preset look.json --crf 20",
                        "rgbcurves render long.mov part1.mov --look s-curve --from 60 --to 120"});
}

} // namespace rgbcurves
