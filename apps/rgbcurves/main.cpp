// rgbcurves: grades images and videos with the RGB Curves effect, loaded through the host
// kit exactly as an editor loads it. The only file that sees the command-line parser.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>
#include <thread>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/terminal/MessageText.h"
#include "hostkit/Host.h"

namespace {

using rgbcurves::LookItem;

void addMaxPixelsOption(CLI::App &command, int64_t &maxPixels) {
  command
      .add_option("--max-pixels", maxPixels,
                  "Largest picture or video frame to read, in pixels; a larger one is refused "
                  "before any memory is taken for it")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string &text) -> std::string {
            // Read here, not by the parser: it takes "1e7" for out of range and lets a number
            // past the largest through.
            int64_t value = 0;
            const char *end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error == std::errc::result_out_of_range)
              return text + " is more than the largest count, " +
                     std::to_string(std::numeric_limits<int64_t>::max());
            if (error != std::errc() || stop != end)
              return text + ": expected a whole number of pixels, such as 100000000";
            if (value < 1)
              return text + ": expected at least 1 pixel";
            return {};
          },
          "PIXELS"));
}

void addEffectOption(CLI::App &command, std::string &path) {
  command.add_option("--effect", path,
                     "Effect library to load (default: $RGBCURVES_EFFECT, else "
                     "../lib/HXFilterRGBCurves.so beside the executable's directory)");
}

// --preset, --look and --set, kept in the order given: later items override earlier ones.
void addLookOptions(CLI::App &command, std::vector<LookItem> &look) {
  command
      .add_option_function<std::vector<std::string>>(
          "--preset",
          [&look](const std::vector<std::string> &files) {
            for (const auto &file : files)
              look.push_back({LookItem::Kind::Preset, file});
          },
          "A look file: a JSON preset (.json), a curve file (.acv) or a GIMP Curves preset "
          "(.curves, .crv, .settings); repeatable")
      ->type_name("FILE")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
  command
      .add_option_function<std::vector<std::string>>(
          "--look",
          [&look](const std::vector<std::string> &names) {
            for (const auto &name : names)
              look.push_back({LookItem::Kind::Look, name});
          },
          "A shipped look by name (warm-skin, teal-orange...; docs/looks.md) or a look file "
          "by path; repeatable")
      ->type_name("NAME")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
  command
      .add_option_function<std::vector<std::string>>(
          "--set",
          [&look](const std::vector<std::string> &items) {
            for (const auto &item : items)
              look.push_back({LookItem::Kind::Set, item});
          },
          "One parameter, NAME=VALUE or NAME:VALUE, by symbol (VIEW_MODE) or identifier; "
          "choices by text or number, checkboxes on/off; repeatable")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
}

// A look over time: every frame takes the timeline's values at its presentation time.
void addTimelineOption(CLI::App &command, std::string &path) {
  command
      .add_option("--timeline", path,
                  "A timeline file (docs/timelines.md): keyframed looks applied by each frame's "
                  "time, under the --preset/--set/--look items; a picture takes time 0")
      ->type_name("FILE");
}

// "BGra, VUya, ... or VUYA".
std::string formatList() {
  const auto &names = hostkit::pixelFormatNames();
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// Libraries hand back errors of several lines (one per failed strip of a TIFF); a failure is
// reported on one line, its parts joined.
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, "; ");
  return text;
}

// The edit distance between two words, for suggesting the option a user meant.
size_t editDistance(const std::string &a, const std::string &b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A parse error of a command, on one line naming that command's help; an option it does not
// have comes with the nearest one it has.
std::string commandError(const CLI::App &command, const std::string &name, int first, int argc,
                         char **argv, const CLI::ParseError &error) {
  const std::string help = " (see " + name + " --help)";
  for (int i = first; i < argc; ++i) {
    std::string word = argv[i];
    if (word.size() < 2 || word[0] != '-' || word == "--")
      continue;
    word = word.substr(0, word.find('='));
    const std::string bare = word.substr(word.find_first_not_of('-'));
    const bool known = command.get_option_no_throw(word) != nullptr || word == "-h" ||
                       word == "--help" || word == "--help-all" || word == "--version";
    if (known || bare.empty() || std::isdigit(static_cast<unsigned char>(bare[0])))
      continue;
    std::string nearest;
    size_t best = std::max<size_t>(2, bare.size() / 3) + 1;
    for (const CLI::Option *option : command.get_options())
      for (const std::string &longName : option->get_lnames())
        if (const size_t d = editDistance(bare, longName); d < best) {
          best = d;
          nearest = "--" + longName;
        }
    return name + ": unknown option '" + word + "'" +
           (nearest.empty() ? "" : ": did you mean '" + nearest + "'?") + help;
  }
  return name + ": " + error.what() + help;
}

} // namespace

int main(int argc, char **argv) {
  CLI::App app{"Grades images and videos with the RGB Curves effect: four tone curves, a "
               "secondary colour qualifier and a split view.",
               "rgbcurves"};
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every command");
  app.set_version_flag("--version", std::string("rgbcurves ") + RGBCURVES_VERSION);

  rgbcurves::InfoOptions info;
  auto *infoCommand =
      app.add_subcommand("info", "The effect's descriptor and what its start-up reports");
  addEffectOption(*infoCommand, info.effect);

  rgbcurves::ParamsOptions params;
  auto *paramsCommand = app.add_subcommand("params", "The parameters the effect defines");
  paramsCommand->add_flag("--json", params.json, "A JSON array, as docs/parameters.md describes");
  addEffectOption(*paramsCommand, params.effect);

  rgbcurves::RenderOptions render;
  auto *renderCommand = app.add_subcommand("render", "Grade one image or one video");
  renderCommand->add_option("INPUT", render.input, "Image or video to grade")->required();
  renderCommand
      ->add_option("OUTPUT", render.output,
                   "Where to write the result (its extension "
                   "chooses the file type)")
      ->required();
  addLookOptions(*renderCommand, render.look);
  addTimelineOption(*renderCommand, render.timeline);
  renderCommand
      ->add_option("--format", render.format,
                   "Pixel format the effect gets the frames in: " + formatList() +
                       " (case matters; default: bgra for 8-bit, Bgra for 16-bit, BGra for "
                       "float)")
      ->check(CLI::IsMember(hostkit::pixelFormatNames()));
  renderCommand
      ->add_option("--threads", render.threads,
                   "Frames graded at once in a video (default: every "
                   "core)")
      ->check(CLI::Range(1, 1024));
  renderCommand->add_option("--encoder", render.encoder,
                            "Video encoder by name (default: by the output container and the "
                            "source: ProRes stays ProRes with its profile, HEVC stays HEVC, "
                            "WebM gets VP9, the rest H.264)");
  renderCommand
      ->add_option("--crf", render.crf,
                   "Video: constant quality, lower is better (default: 18 for H.264, 20 for "
                   "HEVC, 24 for VP9)")
      ->check(CLI::Range(0, 63));
  // --preset names a look file already.
  renderCommand->add_option("--encoder-preset", render.preset,
                            "Video: the encoder's speed preset (H.264/HEVC: ultrafast ... "
                            "veryslow, default medium; VP9: realtime, good, best)");
  renderCommand->add_option("--bitrate", render.bitrate,
                            "Video: a target bit rate instead of constant quality (8M, 8000k)");
  renderCommand
      ->add_option("--quality", render.quality,
                   "JPEG output: quality 1 to 100 (default " +
                       std::to_string(rgbcurves::kDefaultJpegQuality) + ")")
      ->check(CLI::Range(1, 100));
  renderCommand->add_option("--from", render.from,
                            "Video: grade only the frames from this time on, in seconds (75.5) "
                            "or as 1:15.5 or 0:01:15.5; the output starts there");
  renderCommand->add_option("--to", render.to,
                            "Video: grade only the frames before this time (same forms); parts "
                            "that meet hold every frame once");
  renderCommand->add_flag("--verbose", render.verbose,
                          "Let the encoders and decoders print their own messages");
  addMaxPixelsOption(*renderCommand, render.maxPixels);
  addEffectOption(*renderCommand, render.effect);

  rgbcurves::BatchOptions batch;
  auto *batchCommand = app.add_subcommand(
      "batch", "Grade many images and videos into one folder, keeping their relative names; a "
               "rerun skips outputs already complete");
  batchCommand->add_option("INPUT", batch.inputs,
                           "Images, videos, and folders (every image and video below them)");
  batchCommand->add_option("--list", batch.list,
                           "A file of input paths, one a line; - for standard input");
  batchCommand->add_option("--out", batch.outDirectory, "The folder to write into")->required();
  addLookOptions(*batchCommand, batch.look);
  addTimelineOption(*batchCommand, batch.timeline);
  batchCommand
      ->add_option("--format", batch.format,
                   "Pixel format the effect gets the frames in, as for "
                   "render")
      ->check(CLI::IsMember(hostkit::pixelFormatNames()));
  batchCommand
      ->add_option("--threads", batch.threads,
                   "Frames graded at once within each video (default: the cores shared out "
                   "among the jobs)")
      ->check(CLI::Range(1, 1024));
  batchCommand->add_option("--encoder", batch.encoder, "Video encoder by name, as for render");
  batchCommand->add_option("--crf", batch.crf, "Video: constant quality, as for render")
      ->check(CLI::Range(0, 63));
  batchCommand->add_option("--encoder-preset", batch.encoderPreset,
                           "Video: the encoder's speed preset, as for render");
  batchCommand->add_option("--bitrate", batch.bitrate,
                           "Video: a target bit rate instead of constant quality (8M, 8000k)");
  batchCommand
      ->add_option("--quality", batch.quality,
                   "JPEG output: quality 1 to 100 (default " +
                       std::to_string(rgbcurves::kDefaultJpegQuality) + ")")
      ->check(CLI::Range(1, 100));
  batchCommand->add_flag("--verbose", batch.verbose,
                         "Let the encoders and decoders print their own messages");
  addMaxPixelsOption(*batchCommand, batch.maxPixels);
  batchCommand->add_option("--suffix", batch.suffix,
                           "Added to each output's name before its extension (_graded: "
                           "a.png becomes a_graded.png)");
  batchCommand->add_option("--extension", batch.extension,
                           "The outputs' file type: a picture type (tif, exr...) for the "
                           "pictures, a video container (mkv, mov...) for the videos; the "
                           "others keep their own (default: each input's own)");
  batchCommand->add_option("--jobs", batch.jobs, "Inputs graded at once (default: 1)")
      ->check(CLI::Range(1, 16));
  batchCommand->add_option("--memory", batch.memory,
                           "Memory the jobs share (512M, 8G): a job waits while its estimated "
                           "peak and those running would pass it (default: 3/4 of the "
                           "machine's memory)");
  batchCommand->add_option("--report", batch.report,
                           "A JSON Lines file with one record per input: status, seconds, "
                           "frames, error");
  batchCommand->add_flag("--force", batch.force, "Render outputs that are already complete too");
  batchCommand->add_option("--shard", batch.shard,
                           "I/N: grade the I-th of N parts of the sorted inputs (default: the "
                           "task index of a Slurm job array or a Kubernetes Indexed Job)");
  batchCommand
      ->add_option("--shards", batch.shards,
                   "N, the number of parts, where the scheduler gives only the index")
      ->check(CLI::Range(1, 1 << 20));
  addEffectOption(*batchCommand, batch.effect);

  rgbcurves::PlotOptions plot;
  auto *plotCommand = app.add_subcommand(
      "plot", "Draw the four curves as the effect evaluates them, with their control points");
  addLookOptions(*plotCommand, plot.look);
  plotCommand->add_option("--image", plot.image,
                          "A picture whose channel histograms are drawn behind the curves");
  plotCommand->add_option("-o,--output", plot.output, "The plot to write (PNG, JPEG, ...)")
      ->required();
  addMaxPixelsOption(*plotCommand, plot.maxPixels);
  addEffectOption(*plotCommand, plot.effect);

  rgbcurves::ExportLutOptions lut;
  auto *lutCommand = app.add_subcommand(
      "export-lut", "Write the look as a colour lookup table: .cube (1D or 3D) or a Hald CLUT "
                    "picture (.png, .tif), sampled through the effect");
  // LOOK... OUTPUT: one list, split after parsing (a list before a single positional would
  // take every word).
  lutCommand
      ->add_option("LOOK... OUTPUT", lut.looks,
                   "Looks by name or path, applied first, in order; then the table to write, "
                   "whose extension chooses the type")
      ->required();
  addLookOptions(*lutCommand, lut.look);
  auto *oneD = lutCommand->add_flag("--1d", lut.oneD,
                                    "A 1D table (the default when the qualifier selects every "
                                    "pixel alike; refused when it does not): FFmpeg's lut1d and "
                                    "OpenColorIO read it, darktable's LUT 3D module does not");
  lutCommand
      ->add_flag("--3d", lut.threeD,
                 "A 3D table even when a 1D one would hold the look: for tools that read "
                 "only 3D tables (darktable's LUT 3D module); FFmpeg's lut3d, "
                 "OpenColorIO and Hald CLUT readers take it too")
      ->excludes(oneD);
  lutCommand->add_option("--size", lut.size,
                         "Entries per channel: 2 to 65536 for 1D (default 1024), 17 to 65 for 3D "
                         "(default 33)");
  lutCommand->add_option("--level", lut.level, "Hald CLUT level, 8 to 16 (default 8)")
      ->check(CLI::Range(8, 16));
  lutCommand->add_option("--title", lut.title, "The .cube TITLE (default: the output's name)");
  addEffectOption(*lutCommand, lut.effect);

  rgbcurves::ExportCurvesOptions acv;
  auto *acvCommand = app.add_subcommand(
      "export-curves", "Write the look's curves as an .acv curve file (the layout --preset "
                       "reads; FFmpeg's curves filter takes it as psfile), or as GIMP's Curves "
                       "settings (.curves, --format gimp)");
  acvCommand
      ->add_option("LOOK... OUTPUT", acv.looks,
                   "Looks by name or path, applied first, in order; then the file to write")
      ->required();
  acvCommand
      ->add_option("--format", acv.format,
                   "acv: the four curves' points; gimp: GIMP's Curves settings with the effect's "
                   "whole chain per channel as explicit curves, exact on 8-bit pictures "
                   "(default: by the extension, .acv or .curves/.crv)")
      ->check(CLI::IsMember({"acv", "gimp"}));
  addLookOptions(*acvCommand, acv.look);
  addEffectOption(*acvCommand, acv.effect);

  rgbcurves::DemoOptions demo;
  demo.directory = "demo-output";
  auto *demoCommand = app.add_subcommand(
      "demo", "Grade a built-in sample with a built-in look; prints the paths it writes");
  demoCommand->add_option("OUTDIR", demo.directory, "Directory for the pictures")
      ->capture_default_str();
  addEffectOption(*demoCommand, demo.effect);

  rgbcurves::ServeOptions serve;
  auto *serveCommand = app.add_subcommand(
      "serve", "A curve editor in the browser, previewed by the effect; prints its address");
  serveCommand->add_option("INPUT", serve.input,
                           "The picture or video to edit on (default: the demo's sample)");
  addLookOptions(*serveCommand, serve.look);
  serveCommand->add_option("--port", serve.port, "Port to listen on (default: a free one)")
      ->check(CLI::Range(0, 65535));
  serveCommand->add_option("--host", serve.host, "Address to listen on")->capture_default_str();
  serveCommand->add_flag("--allow-remote", serve.allowRemote,
                         "Allow a --host that is not a loopback address");
  addEffectOption(*serveCommand, serve.effect);

  // The parser would only say that a command is required; name the word it did not know.
  // "help" and "help COMMAND" say what --help says.
  const bool help = argc > 1 && std::string(argv[1]) == "help";
  if (help && argc == 2) {
    std::printf("%s", app.help().c_str());
    return 0;
  }
  if (argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[help ? 2 : 1];
    const CLI::App *found = nullptr;
    std::string names, nearest;
    size_t nearestDistance = 3; // a nearer name than this is worth suggesting
    for (const CLI::App *command : app.get_subcommands([](CLI::App *) { return true; })) {
      if (command->get_name() == word)
        found = command;
      names += (names.empty() ? "" : ", ") + command->get_name();
      if (const size_t d = editDistance(word, command->get_name()); d < nearestDistance)
        nearestDistance = d, nearest = command->get_name();
    }
    if (!found) {
      std::fprintf(stderr, "rgbcurves: unknown command '%s': %sexpected one of %s\n",
                   rgbcurves::messageLine(word).c_str(),
                   nearest.empty() ? "" : ("did you mean '" + nearest + "'? ").c_str(),
                   names.c_str());
      return 2;
    }
    if (help) {
      std::printf("%s", found->help("rgbcurves").c_str());
      return 0;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError &e) {
    // One line: what was wrong, and where to look.
    const CLI::App *command = nullptr;
    for (const CLI::App *candidate : app.get_subcommands([](CLI::App *) { return true; }))
      if (argc > 1 && candidate->get_name() == argv[1])
        command = candidate;
    const std::string line =
        command ? commandError(*command, "rgbcurves " + command->get_name(), 2, argc, argv, e)
                : commandError(app, "rgbcurves", 1, argc, argv, e);
    std::fprintf(stderr, "%s\n", line.c_str());
    return 2; // as for an unknown command: the command line was not understood
  }

  try {
    if (*infoCommand)
      return rgbcurves::runInfo(info);
    if (*paramsCommand)
      return rgbcurves::runParams(params);
    if (*renderCommand) {
      if (render.threads == 0)
        render.threads = int(std::max(1u, std::thread::hardware_concurrency()));
      return rgbcurves::runRender(render);
    }
    if (*batchCommand) {
      if (batch.threads == 0)
        batch.threads =
            std::max(1, int(std::max(1u, std::thread::hardware_concurrency())) / batch.jobs);
      return rgbcurves::runBatch(batch);
    }
    if (*plotCommand)
      return rgbcurves::runPlot(plot);
    if (*lutCommand) {
      lut.output = lut.looks.back();
      lut.looks.pop_back();
      return rgbcurves::runExportLut(lut);
    }
    if (*acvCommand) {
      acv.output = acv.looks.back();
      acv.looks.pop_back();
      return rgbcurves::runExportCurves(acv);
    }
    if (*demoCommand)
      return rgbcurves::runDemo(demo);
    if (*serveCommand)
      return rgbcurves::runServe(serve);
  } catch (const std::bad_alloc &) {
    // Whatever ran out, the user learns what to do about it.
    std::fprintf(stderr, "rgbcurves: out of memory: the pictures or video frames are larger "
                         "than this machine holds (see --max-pixels)\n");
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "rgbcurves: %s\n", rgbcurves::messageLine(oneLine(e.what())).c_str());
    return 1;
  }
  return 1;
}
