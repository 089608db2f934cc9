// rgbcurves: grades images and videos with the RGB Curves effect, loaded through the host
// kit exactly as an editor loads it. Its commands, each declaring its own options.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "apps/rgbcurves/commands/CommandLineErrors.h"
#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/HelpCommand.h"
#include "apps/rgbcurves/commands/HelpFormatter.h"
#include "apps/rgbcurves/commands/SharedOptions.h"

namespace {

using namespace rgbcurves;

struct Command {
  CLI::App *parsed;
  std::function<int()> run;
};

// A subcommand by name, its options declared by its command and held for its run.
template <class Options>
Command addCommand(CLI::App &app, const char *name, void (*declare)(CLI::App &, Options &),
                   int (*run)(const Options &)) {
  auto options = std::make_shared<Options>();
  CLI::App *command = app.add_subcommand(name);
  declare(*command, *options);
  return {command, [options, run] { return run(*options); }};
}

} // namespace

int main(int argc, char **argv) {
  CLI::App app{"Grades images and videos with the RGB Curves effect: four tone curves, a "
               "secondary colour qualifier and a split view.",
               "rgbcurves"};
  app.formatter(std::make_shared<WrappingFormatter>()); // before the commands: they inherit it
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every command");
  app.set_version_flag("--version", std::string("rgbcurves ") + RGBCURVES_VERSION);
  addExamples(app, {"rgbcurves render in.png out.png --look warm-skin",
                    "rgbcurves batch --out graded/ shoot/ --preset look.json",
                    "rgbcurves export-lut warm-skin warm-skin.cube", "rgbcurves help render"});

  const std::vector<Command> commands = {
      addCommand(app, "info", declareInfo, runInfo),
      addCommand(app, "params", declareParams, runParams),
      addCommand(app, "render", declareRender, runRender),
      addCommand(app, "batch", declareBatch, runBatch),
      addCommand(app, "plot", declarePlot, runPlot),
      addCommand(app, "export-lut", declareExportLut, runExportLut),
      addCommand(app, "export-curves", declareExportCurves, runExportCurves),
      addCommand(app, "demo", declareDemo, runDemo),
      addCommand(app, "serve", declareServe, runServe),
  };

  if (const auto answered = answerBeforeParsing(app, argc, argv))
    return *answered;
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
    std::fprintf(stderr, "%s\n", parseErrorLine(app, argc, argv, e).c_str());
    return 2; // as for an unknown command: the command line was not understood
  }

  try {
    for (const Command &command : commands)
      if (*command.parsed)
        return command.run();
  } catch (const std::bad_alloc &) {
    // Whatever ran out, the user learns what to do about it.
    std::fprintf(stderr, "rgbcurves: out of memory: the pictures or video frames are larger "
                         "than this machine holds (see --max-pixels)\n");
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "rgbcurves: %s\n", failureLine(e).c_str());
    return 1;
  }
  return 1;
}
