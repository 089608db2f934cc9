// rgbcurves batch: many inputs graded into one folder with one look. Each output is renamed
// into place only when complete and then recorded, so a rerun skips what is done; a bad input
// is reported and the batch goes on.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "apps/rgbcurves/batch/BatchInputs.h"
#include "apps/rgbcurves/batch/BatchManifest.h"
#include "apps/rgbcurves/batch/BatchProgress.h"
#include "apps/rgbcurves/batch/BatchReport.h"
#include "apps/rgbcurves/batch/MemoryBudget.h"
#include "apps/rgbcurves/batch/Shard.h"
#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/output/NewFile.h"
#include "apps/rgbcurves/output/OutputFile.h"
#include "apps/rgbcurves/output/OutputLock.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/pictures/QuietStderr.h"
#include "apps/rgbcurves/terminal/MessageText.h"
#include "apps/rgbcurves/video/FileUrl.h"
#include "apps/rgbcurves/video/LibavErrors.h"
#include "apps/rgbcurves/video/VideoFile.h"
#include "apps/rgbcurves/video/VideoSource.h"
#include "common/AvailableProcessors.h"
#include "hostkit/Host.h"
#include "presets/Timeline.h"

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

struct LookHashes {
  std::string picture;
  std::string jpeg; // --quality counts
  std::string video;

  const std::string &of(const std::string &output) const {
    return isVideoPath(output) ? video : isJpegPath(output) ? jpeg : picture;
  }
};

// Everything that decides an output's bytes besides the input: the look as the effect gets
// it (preset and look files read, so an edited one counts), the timeline as read (its file
// and the looks it names) and the render options that change the bytes written; the video
// settings only for videos and the JPEG quality only for JPEG files, so that a new --crf
// does not grade every picture again.
LookHashes lookHashes(const BatchOptions &options, const presets::Parameters &params) {
  std::string text = "rgbcurves look 1\n";
  char line[64];
  for (const auto &assignment : buildLook(options.look, params)) {
    std::snprintf(line, sizeof line, "%d=%.17g\n", assignment.index, assignment.value);
    text += line;
  }
  if (!options.timeline.empty()) {
    std::ifstream file(options.timeline, std::ios::binary);
    text += "timeline file\n";
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const presets::Timeline timeline =
        presets::readTimelineFile(options.timeline, params, lookFolders());
    for (const auto &keyframe : timeline.keyframes()) {
      std::snprintf(line, sizeof line, "\nkeyframe %.17g %d:", keyframe.position,
                    int(keyframe.interpolation));
      text += line;
      for (const double value : keyframe.values) {
        std::snprintf(line, sizeof line, " %.17g", value);
        text += line;
      }
    }
    text += "\n";
  }
  text += "format=" + options.format + "\n";
  const std::string jpeg =
      "quality=" + (options.quality ? std::to_string(*options.quality) : std::string()) + "\n";
  const std::string video =
      "encoder=" + options.encoding.encoder +
      "\ncrf=" + (options.encoding.crf ? std::to_string(*options.encoding.crf) : std::string()) +
      "\nencoder-preset=" + options.encoding.preset + "\nbitrate=" + options.encoding.bitrate +
      "\n";
  return {sha256Hex(text), sha256Hex(text + jpeg), sha256Hex(text + video)};
}

// One line whatever the reason says; without the input's name at its front, which the line
// that reports it gives already.
std::string reasonOf(const std::string &what, const std::string &input) {
  std::string reason = what.rfind(input + ": ", 0) == 0 ? what.substr(input.size() + 2) : what;
  for (char &c : reason)
    if (c == '\n' || c == '\r')
      c = ' ';
  return reason;
}

// The frames and their size of each input, from the headers, for the display's time left; an
// input that cannot be read, or is no regular file (read once only), counts as unknown.
std::vector<ItemWork> surveyWork(const std::vector<BatchItem> &items) {
  std::vector<ItemWork> work;
  for (const auto &item : items) {
    ItemWork &w = work.emplace_back();
    struct stat status {};
    if (::stat(item.input.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (!isVideoPath(item.input)) {
      const QuietStderr quiet(item.input);
      if (const auto reader = OIIO::ImageInput::open(item.input)) {
        w.frames = 1;
        w.pixelsPerFrame = double(reader->spec().width) * double(reader->spec().height);
      }
      OIIO::geterror();
      continue;
    }
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, fileUrl(item.input).c_str(), nullptr, nullptr) < 0)
      continue;
    const InputPtr container(raw);
    if (avformat_find_stream_info(raw, nullptr) >= 0) {
      const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
      if (index >= 0) {
        const AVStream &stream = *raw->streams[index];
        w.frames = estimateFrameCount(*raw, stream);
        w.pixelsPerFrame = double(stream.codecpar->width) * double(stream.codecpar->height);
      }
    }
  }
  takeLastLibavError(); // what the probes logged is no job's error
  return work;
}

struct Tally {
  std::atomic<std::size_t> rendered{0}, skipped{0}, failed{0};
};

void gradeItem(std::size_t index, const BatchItem &item, const BatchOptions &options,
               const std::string &effect, const LookHashes &hashes, MemoryBudget &memory,
               BatchProgress &progress, BatchReport &report, Tally &tally) {
  const auto start = std::chrono::steady_clock::now();
  ItemResult result{item.input, item.output, "done", 0, 0, ""};
  ItemFrames frames(progress, index);
  try {
    const OutputRecord record = describeInput(item.input, hashes.of(item.output));
    // Held until the record is written: another batch on this output waits, then finds the
    // record of what is there.
    const OutputLock lock(item.output);
    if (!options.force && isComplete(item.output, record)) {
      result.status = "skipped";
    } else {
      forgetRecord(item.output);
      RenderOptions render;
      render.effect = effect;
      render.input = item.input;
      render.output = item.output;
      render.look = options.look;
      render.timeline = options.timeline;
      render.format = options.format;
      // Unset, the cores are shared out among the jobs.
      render.threads = options.threads != 0
                           ? options.threads
                           : std::max(1, int(common::availableProcessors()) / options.jobs);
      render.encoding = options.encoding;
      // A batch mixes file types: the JPEG quality goes to JPEG files alone.
      if (isJpegPath(item.output))
        render.quality = options.quality;
      render.verbose = options.verbose;
      render.maxPixels = options.maxPixels;
      render.memory = &memory;
      Progress::setThreadListener(&frames);
      struct Unset {
        ~Unset() { Progress::setThreadListener(nullptr); }
      } unset;
      runRender(render);
      // A picture is one frame; a video counted its own.
      if (frames.frames() == 0)
        frames.frameDone();
      result.frames = frames.frames();
      writeRecord(item.output, record);
    }
  } catch (const std::exception &e) {
    result.status = "failed";
    result.frames = frames.frames();
    // The library's own words for running out say nothing of what to do.
    result.error = dynamic_cast<const std::bad_alloc *>(&e)
                       ? std::string("out of memory while grading it: give a smaller --memory "
                                     "or --jobs, or grade it alone")
                       : reasonOf(e.what(), item.input);
    progress.reportLine("rgbcurves: " + item.input + ": " + result.error);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  (result.status == "failed"    ? tally.failed
   : result.status == "skipped" ? tally.skipped
                                : tally.rendered)++;
  progress.fileDone(index, result.status == "done");
  report.add(result);
}

} // namespace

int runBatch(const BatchOptions &options) {
  processUmask(); // before any thread starts
  const auto started = std::chrono::system_clock::now();

  std::vector<std::string> paths = options.inputs;
  if (!options.list.empty()) {
    const auto listed = readInputList(options.list);
    paths.insert(paths.end(), listed.begin(), listed.end());
  }
  if (paths.empty())
    throw std::runtime_error("no inputs: give files or folders, or --list FILE");
  std::error_code error;
  fs::create_directories(options.outDirectory, error);
  if (error || !fs::is_directory(options.outDirectory))
    throw std::runtime_error("--out " + options.outDirectory + ": cannot make the folder" +
                             (error ? ": " + error.message() : std::string()));

  const BatchInputs inputs =
      collectBatchItems(paths, {options.outDirectory, options.suffix, options.extension});
  for (const auto &line : inputs.leftOut)
    std::fprintf(stderr, "rgbcurves: %s\n", messageLine(line).c_str());
  const auto &all = inputs.items;
  const Shard shard =
      resolveShard(options.shard, std::size_t(options.shards), [](const char *name) {
        const char *value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
      });
  std::vector<BatchItem> items;
  for (const std::size_t position : shardItems(all.size(), shard))
    items.push_back(all[position]);

  // Loaded once and held, so each render finds it loaded; the look is checked before any
  // input is touched.
  const auto library = hostkit::EffectLibrary::load(locateEffect(options.effect));
  const LookHashes hashes = [&] {
    Grader grader(library);
    return lookHashes(options, grader.parameters());
  }();
  for (const auto &item : items) {
    fs::create_directories(fs::path(item.output).parent_path(), error);
    if (error)
      throw std::runtime_error(fs::path(item.output).parent_path().string() +
                               ": cannot make the folder: " + error.message());
  }

  MemoryBudget memory(options.memory.empty() ? defaultMemoryBudget()
                                             : parseByteSize(options.memory, "--memory"));
  checkReportPath(options.report, all, options.list);
  BatchReport report(options.report);
  Tally tally;
  BatchProgress progress(items.size());
  if (progress.shown())
    progress.setWork(surveyWork(items));
  // What a batch killed outright left of each output, before any job starts (a live process's
  // files are kept): directory listings and file creation on other threads would otherwise
  // meet over reused descriptor numbers, which the thread sanitizer cannot tell apart.
  for (const BatchItem &item : items) {
    try {
      const OutputLock lock(item.output);
      removeAbandonedTemporaries(item.output, started);
      removeAbandonedRecordFiles(item.output, started);
    } catch (const std::exception &) {
      // A folder that cannot be locked or listed is reported when its item is graded.
    }
  }
  {
    std::atomic<std::size_t> next{0};
    std::mutex stopMutex;
    std::exception_ptr stop; // what ends the whole batch (the report cannot be written)
    auto work = [&] {
      try {
        for (std::size_t i = next++; i < items.size(); i = next++)
          gradeItem(i, items[i], options, library->path(), hashes, memory, progress, report, tally);
      } catch (...) {
        next = items.size();
        std::lock_guard lock(stopMutex);
        if (!stop)
          stop = std::current_exception();
      }
    };
    {
      std::vector<std::jthread> jobs;
      for (int j = 1; j < std::min<int>(options.jobs, int(items.size())); ++j)
        jobs.emplace_back(work);
      work();
    }
    if (stop)
      std::rethrow_exception(stop);
  }
  report.finish();

  std::string where;
  if (shard.count > 1)
    where = " (shard " + std::to_string(shard.index) + " of " + std::to_string(shard.count) + ": " +
            std::to_string(items.size()) + " of " + std::to_string(all.size()) + " inputs)";
  progress.finish("rgbcurves: batch" + where + ": " + std::to_string(tally.rendered) + " graded, " +
                  std::to_string(tally.skipped) + " already complete, " +
                  std::to_string(tally.failed) + " failed");
  return tally.failed > 0 ? 1 : 0;
}

void declareBatch(CLI::App &command, BatchOptions &options) {
  command.description("Grade many images and videos into one folder, keeping their relative "
                      "names; a rerun skips outputs already complete");
  command.add_option("INPUT", options.inputs,
                     "Images, videos, and folders (every image and video below them)");
  command.add_option("--list", options.list,
                     "A file of input paths, one a line; - for standard input");
  command.add_option("--out", options.outDirectory, "The folder to write into")->required();
  addLookOptions(command, options.look);
  addTimelineOption(command, options.timeline);
  command
      .add_option("--format", options.format,
                  "Pixel format the effect gets the frames in, as for "
                  "render")
      ->check(CLI::IsMember(hostkit::pixelFormatNames()));
  command
      .add_option("--threads", options.threads,
                  "Frames graded at once within each video (default: the cores shared out "
                  "among the jobs)")
      ->check(CLI::Range(1, 1024));
  addEncoderOptions(command, options.encoding);
  addQualityOption(command, options.quality);
  addVerboseOption(command, options.verbose);
  addMaxPixelsOption(command, options.maxPixels);
  command.add_option("--suffix", options.suffix,
                     "Added to each output's name before its extension (_graded: "
                     "a.png becomes a_graded.png)");
  command.add_option("--extension", options.extension,
                     "The outputs' file type: a picture type (tif, exr...) for the "
                     "pictures, a video container (mkv, mov...) for the videos; the "
                     "others keep their own (default: each input's own)");
  command.add_option("--jobs", options.jobs, "Inputs graded at once (default: 1)")
      ->check(CLI::Range(1, 16));
  command.add_option("--memory", options.memory,
                     "Memory the jobs share (512M, 8G): a job waits while its estimated "
                     "peak and those running would pass it (default: 3/4 of the "
                     "machine's memory)");
  command.add_option("--report", options.report,
                     "A JSON Lines file with one record per input: status, seconds, "
                     "frames, error");
  command.add_flag("--force", options.force, "Render outputs that are already complete too");
  command.add_option("--shard", options.shard,
                     "I/N: grade the I-th of N parts of the sorted inputs (default: the "
                     "task index of a Slurm job array or a Kubernetes Indexed Job)");
  command
      .add_option("--shards", options.shards,
                  "N, the number of parts, where the scheduler gives only the index")
      ->check(CLI::Range(1, 1 << 20));
  addEffectOption(command, options.effect);
  addExamples(command,
              {"rgbcurves batch --out graded/ shoot/ --preset look.json --jobs 4",
               "rgbcurves batch --out graded/ --list inputs.txt --look warm-skin --suffix _graded",
               "rgbcurves batch --out graded/ shoot/ --look s-curve --shard 0/4"});
}

} // namespace rgbcurves
