// The commands of rgbcurves, each a function of its parsed options. They throw on failure;
// main turns that into one line on stderr and a non-zero exit code. Each command declares its
// own options, help and examples on the parser's subcommand (declareRender...).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/rgbcurves/commands/EncoderOptions.h"
#include "apps/rgbcurves/looks/Look.h"
#include "apps/rgbcurves/pictures/PixelLimit.h"

namespace CLI {
class App;
}

namespace rgbcurves {

class MemoryBudget;

struct InfoOptions {
  std::string effect;
};
void declareInfo(CLI::App &command, InfoOptions &options);
int runInfo(const InfoOptions &options);

struct ParamsOptions {
  std::string effect;
  bool json = false;
};
void declareParams(CLI::App &command, ParamsOptions &options);
int runParams(const ParamsOptions &options);

struct RenderOptions {
  std::string effect;
  std::string input;
  std::string output;
  std::vector<LookItem> look;
  std::string timeline;                  // empty: none; else applied under the look, frame by frame
  std::string format;                    // empty: the file's natural format
  int threads = 0;                       // 0: every core
  EncoderOptions encoding;               // video
  std::optional<int> quality{};          // JPEG: 1 to 100
  bool verbose = false;                  // the libraries' own messages on stderr
  int64_t maxPixels = kDefaultMaxPixels; // an image larger than this is refused unread
  std::string from{};                    // video: the part to grade, as parseTimePoint reads
  std::string to{};                      //   it; empty: from the start, to the end
  MemoryBudget *memory = nullptr;        // batch: a share of it taken before any pixels are read
};
void declareRender(CLI::App &command, RenderOptions &options);
int runRender(const RenderOptions &options);

struct BatchOptions {
  std::string effect;
  std::vector<std::string> inputs; // files and folders
  std::string list;                // a file of input paths, one a line ("-": standard input)
  std::string outDirectory;
  std::vector<LookItem> look;
  std::string timeline;         // as render's
  std::string format;           // as render's
  int threads = 0;              // frames at once within each input; 0: the cores shared by the jobs
  EncoderOptions encoding;      // as render's
  std::optional<int> quality{}; // as render's
  bool verbose = false;         // as render's
  int64_t maxPixels = kDefaultMaxPixels; // as render's
  std::string suffix;                    // after each output's stem
  std::string extension;                 // empty: each input's own
  int jobs = 1;                          // inputs graded at once
  std::string memory;                    // what the jobs share ("8G"); empty: from the machine
  std::string report;                    // a JSON Lines file; empty: none
  bool force = false;                    // render outputs that are already complete as well
  std::string shard;                     // "I/N"; empty: from the scheduler's environment, if any
  int shards = 0; // N for a scheduler's index; 0: from the scheduler, if it says
};
void declareBatch(CLI::App &command, BatchOptions &options);
int runBatch(const BatchOptions &options);

struct PlotOptions {
  std::string effect;
  std::vector<LookItem> look;
  std::string image; // optional: histograms behind the curves
  std::string output;
  int64_t maxPixels = kDefaultMaxPixels;
};
void declarePlot(CLI::App &command, PlotOptions &options);
int runPlot(const PlotOptions &options);

struct ExportLutOptions {
  std::string effect;
  std::vector<std::string> looks; // names or paths, applied before the look items
  std::vector<LookItem> look;
  std::string output;
  bool oneD = false;   // a 1D table (refused for a qualifier-limited look)
  bool threeD = false; // a 3D table even when a 1D one would hold the look
  int size = 0;        // 0: 1024 (1D) or 33 (3D)
  int level = 0;       // Hald pictures; 0: 8
  std::string title;   // empty: the output's name
};
void declareExportLut(CLI::App &command, ExportLutOptions &options);
int runExportLut(const ExportLutOptions &options);

struct ExportCurvesOptions {
  std::string effect;
  std::vector<std::string> looks; // names or paths, applied before the look items
  std::vector<LookItem> look;
  std::string output;
  std::string format; // "acv" or "gimp"; empty: by the output's extension
};
void declareExportCurves(CLI::App &command, ExportCurvesOptions &options);
int runExportCurves(const ExportCurvesOptions &options);

struct DemoOptions {
  std::string effect;
  std::string directory = "demo-output";
};
void declareDemo(CLI::App &command, DemoOptions &options);
int runDemo(const DemoOptions &options);

struct ServeOptions {
  std::string effect;
  std::string input; // empty: the demo's sample
  std::vector<LookItem> look;
  std::string host = "127.0.0.1";
  int port = 0; // 0: a free one
  bool allowRemote = false;
};
void declareServe(CLI::App &command, ServeOptions &options);
int runServe(const ServeOptions &options);

} // namespace rgbcurves
