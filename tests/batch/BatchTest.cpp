// rgbcurves batch on folders the tests make: outputs keep the inputs' layout and equal
// rgbcurves render of each input; a rerun skips what is complete and redoes what changed; a
// bad input is reported and the rest graded; a batch killed midway leaves no partial file
// under a final name and a rerun completes it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using clitest::readFile;
using clitest::runCli;
using clitest::ScratchDirectory;
using clitest::shell;

constexpr const char *kLook = R"({"curves": {"master": [[0, 0], [80, 110], [255, 255]],
                                              "blue": [[0, 20], [255, 230]]}})";

// The files below root that are not hidden, as paths relative to it, sorted.
std::vector<std::string> visibleFiles(const fs::path &root) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename().string().front() == '.') {
      if (it->is_directory())
        it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file())
      names.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Read while a batch may be renaming files in it: entries that vanish are passed over.
std::vector<std::string> hiddenFiles(const fs::path &root) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file(error) && it->path().filename().string().front() == '.')
      names.push_back(it->path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The report's records by input: its status and frames.
std::map<std::string, nlohmann::json> readReport(const std::string &path) {
  std::map<std::string, nlohmann::json> records;
  std::istringstream lines(readFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    auto record = nlohmann::json::parse(line);
    records[record.at("input").get<std::string>()] = record;
  }
  return records;
}

std::map<std::string, std::string> statuses(const std::string &reportPath) {
  std::map<std::string, std::string> result;
  for (const auto &[input, record] : readReport(reportPath))
    result[fs::path(input).filename().string()] = record.at("status").get<std::string>();
  return result;
}

// The video's decoded frames, one checksum each: equal when the pictures are.
std::string frameChecksums(const std::string &path) {
  return shell("ffmpeg -v error -i '" + path + "' -map 0:v -f framemd5 - | grep -v '^#'");
}

void makeVideo(const std::string &path, int frames, int width = 48, int height = 32) {
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
        std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) + " -c:v ffv1 '" +
        path + "'");
}

// Files compared whole, without printing their bytes when they differ.
#define EXPECT_SAME_BYTES(a, b) EXPECT_TRUE((a) == (b)) << #a " differs from " #b

class Batch : public testing::Test {
protected:
  ScratchDirectory dir;
  std::string in = dir / "in";
  std::string out = dir / "in/graded"; // inside the inputs: a rerun must not grade its outputs
  std::string look = dir / "look.json";

  void SetUp() override {
    fs::create_directories(in + "/day1");
    fs::create_directories(in + "/day2");
    clitest::writeFile(look, kLook);
    clitest::writePicture(in + "/a.png", clitest::makePattern(21, 13, 4, OIIO::TypeDesc::UINT8, 1));
    clitest::writePicture(in + "/day1/b.tif",
                          clitest::makePattern(17, 9, 3, OIIO::TypeDesc::UINT16, 2));
    clitest::writePicture(in + "/day1/c.exr",
                          clitest::makePattern(11, 7, 4, OIIO::TypeDesc::FLOAT, 3));
    clitest::writePicture(in + "/day2/.hidden.png",
                          clitest::makePattern(5, 5, 3, OIIO::TypeDesc::UINT8, 4));
    clitest::writeFile(in + "/day2/notes.txt", "not a picture");
    makeVideo(in + "/day2/clip.mkv", 6);
  }

  clitest::RunResult batch(std::vector<std::string> extra) {
    std::vector<std::string> args = {"batch", in,       "--out", out,         "--preset",
                                     look,    "--jobs", "3",     "--encoder", "ffv1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCli(args);
  }

  // What rgbcurves render makes of input with the same look.
  std::string rendered(const std::string &input, const std::string &name,
                       std::vector<std::string> extra = {}) {
    const std::string path = dir / ("reference-" + name);
    std::vector<std::string> args = {"render", input, path, "--preset", look, "--encoder", "ffv1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return fs::path(input).extension() == ".mkv" ? frameChecksums(path) : readFile(path);
  }
};

TEST_F(Batch, OutputsEqualRendersAndARerunSkipsWhatIsComplete) {
  const std::string report = dir / "report.jsonl";
  auto r = batch({"--report", report});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 4 graded, 0 already complete, 0 failed\n");
  EXPECT_EQ(visibleFiles(out),
            (std::vector<std::string>{"a.png", "day1/b.tif", "day1/c.exr", "day2/clip.mkv"}));
  const std::string referenceA = rendered(in + "/a.png", "a.png");
  EXPECT_SAME_BYTES(readFile(out + "/a.png"), referenceA);
  EXPECT_SAME_BYTES(readFile(out + "/day1/b.tif"), rendered(in + "/day1/b.tif", "b.tif"));
  EXPECT_SAME_BYTES(readFile(out + "/day1/c.exr"), rendered(in + "/day1/c.exr", "c.exr"));
  EXPECT_EQ(frameChecksums(out + "/day2/clip.mkv"), rendered(in + "/day2/clip.mkv", "clip.mkv"));
  // Outputs and their records get the mode of a new file under the caller's umask, whichever
  // of the jobs made them.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const char *name : {"/a.png", "/day1/.b.tif.rgbcurves.json", "/day2/clip.mkv",
                           "/day2/.clip.mkv.rgbcurves.json"}) {
    struct stat status {};
    ASSERT_EQ(::stat((out + name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << name;
  }

  const auto records = readReport(report);
  ASSERT_EQ(records.size(), 4u);
  for (const auto &[input, record] : records) {
    EXPECT_EQ(record.at("status"), "done") << input;
    EXPECT_EQ(record.at("error"), nullptr) << input;
    EXPECT_GE(record.at("seconds").get<double>(), 0) << input;
    EXPECT_EQ(record.at("frames"), fs::path(input).extension() == ".mkv" ? 6 : 1) << input;
  }

  // Each step changes one thing; only the outputs it concerns are made again.
  const auto before = fs::last_write_time(out + "/a.png");
  using Statuses = std::map<std::string, std::string>;
  const std::string done = "done", skipped = "skipped";
  r = batch({"--report", report});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 0 graded, 4 already complete, 0 failed\n");
  EXPECT_EQ(
      statuses(report),
      (Statuses{
          {"a.png", skipped}, {"b.tif", skipped}, {"c.exr", skipped}, {"clip.mkv", skipped}}));
  EXPECT_EQ(fs::last_write_time(out + "/a.png"), before);

  fs::last_write_time(in + "/day1/b.tif",
                      fs::last_write_time(in + "/day1/b.tif") + std::chrono::seconds(1));
  fs::remove(out + "/day2/clip.mkv");
  r = batch({"--report", report});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      statuses(report),
      (Statuses{{"a.png", skipped}, {"b.tif", done}, {"c.exr", skipped}, {"clip.mkv", done}}));

  // An edited output is no longer what its record says, even one of the same size.
  for (const std::string &edited : {std::string("edited by hand"), "x" + referenceA.substr(1)}) {
    clitest::writeFile(out + "/a.png", edited);
    r = batch({"--report", report});
    EXPECT_EQ(
        statuses(report),
        (Statuses{{"a.png", done}, {"b.tif", skipped}, {"c.exr", skipped}, {"clip.mkv", skipped}}))
        << edited.size() << " bytes";
    EXPECT_SAME_BYTES(readFile(out + "/a.png"), referenceA);
  }

  // The look is part of what made an output: the preset file's contents, not its name.
  clitest::writeFile(look, R"({"curves": {"master": [[0, 0], [80, 140], [255, 255]]}})");
  r = batch({"--report", report});
  EXPECT_EQ(r.err, "rgbcurves: batch: 4 graded, 0 already complete, 0 failed\n");
  EXPECT_SAME_BYTES(readFile(out + "/a.png"), rendered(in + "/a.png", "a.png"));
  r = batch({"--report", report, "--set", "BLUE_POINT1_Y=30"});
  EXPECT_EQ(r.err, "rgbcurves: batch: 4 graded, 0 already complete, 0 failed\n");
  EXPECT_SAME_BYTES(readFile(out + "/day1/b.tif"),
                    rendered(in + "/day1/b.tif", "b.tif", {"--set", "BLUE_POINT1_Y=30"}));
  r = batch({"--report", report, "--set", "BLUE_POINT1_Y=30", "--force"});
  EXPECT_EQ(r.err, "rgbcurves: batch: 4 graded, 0 already complete, 0 failed\n");
  // Video settings concern videos only, the JPEG quality JPEG files only.
  r = batch(
      {"--report", report, "--set", "BLUE_POINT1_Y=30", "--bitrate", "2M", "--quality", "80"});
  EXPECT_EQ(
      statuses(report),
      (Statuses{{"a.png", skipped}, {"b.tif", skipped}, {"c.exr", skipped}, {"clip.mkv", done}}));
}

TEST_F(Batch, ATimelineIsPartOfTheLook) {
  const std::string timeline = dir / "fade.json", report = dir / "report.jsonl";
  clitest::writeFile(dir / "start.json",
                     R"({"curves": {"master": [[0, 0], [128, 100], [255, 255]]}})");
  auto writeTimeline = [&](const char *end) {
    clitest::writeFile(
        timeline,
        std::string(
            R"({"version": 1, "keyframes": [{"time": 0, "look": "start.json"}, {"time": 0.2, "look": {"curves": {"master": [[0, 0], [128, )") +
            end + R"(], [255, 255]]}}}]})");
  };
  writeTimeline("180");
  const std::string clip = in + "/day2/clip.mkv";
  const std::vector<std::string> args = {"batch",      clip,     "--out",     dir / "t",
                                         "--timeline", timeline, "--encoder", "ffv1",
                                         "--report",   report,   "--preset",  look};
  auto r = runCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(frameChecksums(dir / "t/clip.mkv"),
            rendered(clip, "clip.mkv", {"--timeline", timeline}));
  r = runCli(args);
  EXPECT_EQ(statuses(report), (std::map<std::string, std::string>{{"clip.mkv", "skipped"}}));
  // A look that the timeline names is read for the hash as the timeline reads it.
  clitest::writeFile(dir / "start.json",
                     R"({"curves": {"master": [[0, 0], [128, 90], [255, 255]]}})");
  r = runCli(args);
  EXPECT_EQ(statuses(report), (std::map<std::string, std::string>{{"clip.mkv", "done"}}));
  writeTimeline("190");
  r = runCli(args);
  EXPECT_EQ(statuses(report), (std::map<std::string, std::string>{{"clip.mkv", "done"}}));
  EXPECT_EQ(frameChecksums(dir / "t/clip.mkv"),
            rendered(clip, "clip.mkv", {"--timeline", timeline}));
}

TEST_F(Batch, NamesTakeSuffixAndExtension) {
  const auto r = runCli({"batch", in + "/a.png", in + "/day1/b.tif", "--out", dir / "pngs",
                         "--preset", look, "--suffix", "_graded", "--extension", "png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(visibleFiles(dir / "pngs"),
            (std::vector<std::string>{"a_graded.png", "day1/b_graded.png"}));
  EXPECT_SAME_BYTES(readFile(dir / "pngs/day1/b_graded.png"),
                    rendered(in + "/day1/b.tif", "b.png"));
}

// A mixed folder: a picture type renames the pictures, a video container the videos, and the
// others keep their own type.
TEST_F(Batch, AnExtensionRenamesTheInputsOfItsKind) {
  const struct {
    std::string extension;
    std::vector<std::string> outputs;
  } cases[] = {
      {"tif", {"a.tif", "day1/b.tif", "day1/c.tif", "day2/clip.mkv"}},
      {"avi", {"a.png", "day1/b.tif", "day1/c.exr", "day2/clip.avi"}},
  };
  for (const auto &c : cases) {
    const std::string folder = dir / ("out-" + c.extension);
    const auto r = runCli({"batch", in, "--out", folder, "--preset", look, "--encoder", "ffv1",
                           "--extension", c.extension});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(visibleFiles(folder), c.outputs) << c.extension;
  }
  EXPECT_EQ(frameChecksums(dir / "out-avi/day2/clip.avi"),
            rendered(in + "/day2/clip.mkv", "clip.avi"));
}

TEST_F(Batch, ABadInputIsReportedAndTheRestGraded) {
  clitest::writeFile(in + "/day1/broken.png", "not a png at all");
  clitest::writeFile(in + "/day2/broken.mkv", "not a video either");
  const std::string list = dir / "list.txt", report = dir / "report.jsonl";
  clitest::writeFile(list, "# inputs\n" + in + "/a.png\n" + in + "/day1/broken.png\n\n" + in +
                               "/day2/broken.mkv\n" + in + "/day2/missing.png\n" + in +
                               "/day2/notes.txt\n" + in + "/day1/b.tif\n");
  const auto r =
      runCli({"batch", "--list", list, "--out", out, "--preset", look, "--report", report});
  EXPECT_EQ(r.exitCode, 1);

  // One line for each bad input, naming it, then the count.
  std::vector<std::string> lines;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << r.err;
  const std::string bad[] = {in + "/day1/broken.png", in + "/day2/broken.mkv",
                             in + "/day2/missing.png", in + "/day2/notes.txt"};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(lines[i].rfind("rgbcurves: " + bad[i] + ": ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[4], "rgbcurves: batch: 2 graded, 0 already complete, 4 failed");

  const auto records = readReport(report);
  ASSERT_EQ(records.size(), 6u);
  for (const auto &input : bad) {
    EXPECT_EQ(records.at(input).at("status"), "failed") << input;
    EXPECT_NE(records.at(input).at("error").get<std::string>(), "") << input;
  }
  EXPECT_EQ(records.at(in + "/a.png").at("status"), "done");
  // Nothing is left of the failed ones, not even a temporary file.
  EXPECT_EQ(visibleFiles(out), (std::vector<std::string>{"a.png", "day1/b.tif"}));
  EXPECT_EQ(hiddenFiles(out),
            (std::vector<std::string>{".a.png.rgbcurves.json", "day1/.b.tif.rgbcurves.json"}));
}

// A failing file whose name holds a newline and a forged summary shows on one line, the newline
// written as \n: the batch's own count stays the only line that reads as one.
TEST_F(Batch, ANameCannotForgeALine) {
  const std::string forged = in + "/day1/x\nrgbcurves: batch: 9 graded, 0 already complete, 0 "
                                  "failed\r.png";
  clitest::writeFile(forged, "not a png at all");
  const auto r = runCli({"batch", in + "/day1", "--out", out, "--preset", look});
  EXPECT_EQ(r.exitCode, 1);
  std::vector<std::string> lines;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind("rgbcurves: " + in +
                               "/day1/x\\nrgbcurves: batch: 9 graded, 0 "
                               "already complete, 0 failed\\r.png: ",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1], "rgbcurves: batch: 2 graded, 0 already complete, 1 failed");
}

// Named in the current folder, where libavformat would read a protocol from their fronts: each
// is graded from the file of its name (a different size each, and x.mp4 smaller still).
TEST_F(Batch, NamesLikeUrlsAreFileNames) {
  const clitest::WorkingDirectory here(dir.path());
  const std::map<std::string, std::string> sizes = {
      {"file:x.mp4", "48x32"}, {"pipe:0.mp4", "40x24"}, {"10:30.mp4", "32x20"}, {"x.mp4", "16x16"}};
  for (const auto &[name, size] : sizes)
    shell("ffmpeg -v error -f lavfi -i testsrc2=size=" + size +
          ":rate=10 -frames:v 2 -c:v mpeg4 './" + name + "'");
  const auto r = runCli({"batch", "--out", "g", "file:x.mp4", "pipe:0.mp4", "10:30.mp4",
                         "--encoder", "mpeg4", "--jobs", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 3 graded, 0 already complete, 0 failed\n");
  EXPECT_EQ(visibleFiles(dir / "g"),
            (std::vector<std::string>{"10:30.mp4", "file:x.mp4", "pipe:0.mp4"}));
  for (const auto &name : visibleFiles(dir / "g")) {
    const std::string size = sizes.at(name);
    EXPECT_EQ(shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x '" +
                    (dir / "g/") + name + "'"),
              size + "\n")
        << name;
  }
}

// Any name render takes can be batched and recorded: one that is not UTF-8 (reported with its
// bytes in hexadecimal as well), and one too long for ".NAME.rgbcurves.json" beside it.
TEST_F(Batch, AnyFileNameIsGradedRecordedAndReported) {
  const std::string names = dir / "names", graded = dir / "names-graded";
  const std::string latin1 = "caf\xe9.png", longName = std::string(246, 'n') + ".png";
  fs::create_directories(names);
  for (const auto &name : {latin1, longName})
    clitest::writePicture(names + "/" + name,
                          clitest::makePattern(6, 4, 3, OIIO::TypeDesc::UINT8, 8));
  const std::string report = dir / "report.jsonl";
  const std::vector<std::string> args = {"batch",    names, "--out",    graded,
                                         "--preset", look,  "--report", report};
  auto r = runCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 2 graded, 0 already complete, 0 failed\n");
  EXPECT_SAME_BYTES(readFile(graded + "/" + longName),
                    rendered(names + "/" + longName, "long.png"));
  const auto records = readReport(report);
  const auto &record = records.at(names + "/caf\xef\xbf\xbd.png");
  std::string hex;
  for (const char c : names + "/" + latin1) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", unsigned(static_cast<unsigned char>(c)));
    hex += digits;
  }
  EXPECT_EQ(record.at("input_hex"), hex);
  EXPECT_EQ(record.at("status"), "done");
  EXPECT_EQ(records.at(names + "/" + longName).count("input_hex"), 0u);

  r = runCli(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 0 graded, 2 already complete, 0 failed\n");
}

// Links below a folder given: followed while they stay inside it, each real file graded once
// under its own name; a loop and a link out of the folder are left out with one line each.
TEST_F(Batch, SymbolicLinksStayInsideTheFolder) {
  const std::string s = dir / "s", ext = dir / "ext", o = s + "/graded";
  fs::create_directories(s + "/day");
  fs::create_directories(ext);
  clitest::writePicture(s + "/a.png", clitest::makePattern(9, 5, 3, OIIO::TypeDesc::UINT8, 5));
  clitest::writePicture(s + "/day/b.png", clitest::makePattern(7, 3, 3, OIIO::TypeDesc::UINT8, 6));
  clitest::writePicture(ext + "/e.png", clitest::makePattern(5, 5, 3, OIIO::TypeDesc::UINT8, 7));
  fs::create_directory_symlink(".", s + "/here");
  fs::create_directory_symlink("day", s + "/alias");
  fs::create_symlink("day/b.png", s + "/c-link.png");
  fs::create_directory_symlink("../ext", s + "/outside");
  fs::create_symlink("../../ext/e.png", s + "/day/e.png");
  fs::create_symlink("graded/a.png", s + "/z-link.png"); // an output, once there is one

  const auto r = runCli({"batch", s, "--out", o, "--preset", look});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string real = fs::canonical(dir.path()).string();
  EXPECT_EQ(r.err, "rgbcurves: " + s + "/day/e.png: a symbolic link out of " + s + " (to " + real +
                       "/ext/e.png): left out; give its target to grade it\n"
                       "rgbcurves: " +
                       s + "/here: leads back to a folder that holds it: left out\n" +
                       "rgbcurves: " + s + "/outside: a symbolic link out of " + s + " (to " +
                       real + "/ext): left out; give its target to grade it\n" +
                       "rgbcurves: batch: 2 graded, 0 already complete, 0 failed\n");
  EXPECT_EQ(visibleFiles(o), (std::vector<std::string>{"a.png", "day/b.png"}));
  EXPECT_SAME_BYTES(readFile(o + "/day/b.png"), rendered(s + "/day/b.png", "b.png"));
  const auto rerun = runCli({"batch", s, "--out", o, "--preset", look});
  EXPECT_EQ(rerun.err.substr(rerun.err.rfind("rgbcurves: batch")),
            "rgbcurves: batch: 0 graded, 2 already complete, 0 failed\n");
}

TEST_F(Batch, RefusalsNameTheProblem) {
  clitest::writeFile(dir / "file", "");
  clitest::writeFile(in + "/a.tif", "");
  // Its header claims frames of 16000x16000.
  clitest::writeFile(dir / "huge.y4m",
                     "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\nabcdefgh");
  std::string hugeVideo = "rgbcurves: " + (dir / "huge.y4m");
  hugeVideo += ": the video's frames are 16000x16000 (256000000 pixels), more than --max-pixels "
               "100000000 allows; give a larger --max-pixels to read it\n";
  hugeVideo += "rgbcurves: batch: 0 graded, 0 already complete, 1 failed\n";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string err;
  } cases[] = {
      {{"batch", "--out", dir / "o"},
       {},
       "rgbcurves: no inputs: give files or folders, or --list FILE\n"},
      {{"batch", in, "--out", dir / "file"},
       {},
       "rgbcurves: --out " + (dir / "file") + ": cannot make the folder: Not a directory\n"},
      {{"batch", in, "--out", dir / "o", "--shard", "4/4"},
       {},
       "rgbcurves: --shard 4/4: expected I/N with N at least 1 and I from 0 to N - 1, such as "
       "0/4\n"},
      {{"batch", in, "--out", dir / "o"},
       {"JOB_COMPLETION_INDEX=1"},
       "rgbcurves: JOB_COMPLETION_INDEX is set: give the job's completions as --shards N\n"},
      {{"batch", in, "--out", dir / "o", "--preset", dir / "none.json"},
       {},
       "rgbcurves: " + (dir / "none.json") +
           ": cannot open the preset file: No such file or directory\n"},
      {{"batch", dir / "o", "--out", dir / "o2"}, {}, ""},
      {{"batch", in + "/a.png", in + "/a.tif", "--out", dir / "o", "--extension", "exr"},
       {},
       "rgbcurves: " + in + "/a.png and " + in + "/a.tif would both be written to " +
           (dir / "o/a.exr") + ": give them other names or leave out --extension\n"},
      {{"batch", in, "--out", dir / "o", "--extension", "xyz"},
       {},
       "rgbcurves: --extension xyz: no picture or video type goes by this extension\n"},
      {{"batch", in, "--out", dir / "o", "--memory", "lots"},
       {},
       "rgbcurves: --memory lots: expected a size in bytes such as 512M, 8G or 1073741824\n"},
      {{"batch", dir / "huge.y4m", "--out", dir / "o"}, {}, hugeVideo},
  };
  fs::create_directories(dir / "o");
  for (const auto &c : cases) {
    const auto r = runCli(c.args, c.environment);
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "rgbcurves: no pictures or videos to grade in " + (dir / "o") + "\n");
    } else {
      EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    EXPECT_NE(r.exitCode, 0) << c.args.back();
  }
}

TEST_F(Batch, TheReportIsRefusedWhereAnOutputWouldBe) {
  const std::string list = dir / "list.txt", readOnly = dir / "read-only.jsonl";
  clitest::writeFile(list, in + "/a.png\n");
  clitest::writeFile(readOnly, "kept\n");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink(in + "/day1/b.tif", dir / "link.jsonl");
  fs::create_hard_link(in + "/a.png", dir / "hard.jsonl");
  const struct {
    std::string report;
    std::string why;
    bool fromList = false;
  } cases[] = {
      {in + "/a.png", "is an input of the batch; write the report to another file"},
      {dir / "link.jsonl", "is an input of the batch; write the report to another file"},
      {dir / "hard.jsonl", "is an input of the batch; write the report to another file"},
      {out + "/day1/b.tif", "is an output of the batch; write the report to another file"},
      {list, "is the list of inputs of the batch; write the report to another file", true},
      {readOnly, "is read-only: not replaced (make it writable or remove it)"},
      {"/dev/null", "is not a regular file: not replaced"},
      {in + "/day1", "is a directory, expected a file name"},
  };
  for (const auto &c : cases) {
    const std::string before = fs::is_regular_file(c.report) ? readFile(c.report) : "";
    const auto r = c.fromList ? runCli({"batch", "--list", list, "--out", out, "--preset", look,
                                        "--report", c.report})
                              : batch({"--report", c.report});
    EXPECT_NE(r.exitCode, 0) << c.report;
    EXPECT_EQ(r.err, "rgbcurves: --report " + c.report + ": " + c.why + "\n");
    if (fs::is_regular_file(c.report)) {
      EXPECT_SAME_BYTES(readFile(c.report), before);
    }
    EXPECT_EQ(visibleFiles(out), std::vector<std::string>{}) << c.report;
  }

  // An earlier report is replaced by a new file with its mode, not cut short in place: a file
  // that shared its contents keeps them.
  const std::string report = dir / "report.jsonl", shared = dir / "shared.jsonl";
  clitest::writeFile(report, "earlier\n");
  fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_hard_link(report, shared);
  const auto r = batch({"--report", report});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readReport(report).size(), 4u);
  EXPECT_EQ(readFile(shared), "earlier\n");
  EXPECT_EQ(fs::status(report).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto &name : dir.entries())
    EXPECT_EQ(name.find(".rgbcurves-"), std::string::npos) << name << " is left";
}

// Temporary files of an output that no live process holds are removed when a batch takes the
// output on; one held by a live process (locked, as every writer locks its own), and files
// that only look alike, are kept.
TEST_F(Batch, ARunRemovesTheTemporaryFilesNoLiveProcessOwns) {
  fs::create_directories(out);
  const std::vector<std::string> abandoned = {".a.rgbcurves-Ab12Cd.png",
                                              ".a.png.rgbcurves.json.Xy34Zw"};
  const std::vector<std::string> kept = {".a.rgbcurves-Live01.png", ".a.rgbcurves-short.png",
                                         ".b.rgbcurves-Ab12Cd.png", ".a.rgbcurves-Ab12Cd.tif"};
  for (const auto &name : abandoned)
    clitest::writeFile(out + "/" + name, "left by a killed batch");
  for (const auto &name : kept)
    clitest::writeFile(out + "/" + name, "someone else's");
  const int live = ::open((out + "/" + kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  const auto r = runCli({"batch", in + "/a.png", "--out", out, "--preset", look});
  ::close(live);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> expected = kept;
  expected.push_back(".a.png.rgbcurves.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hiddenFiles(out), expected);
}

// Starts rgbcurves without waiting for it; its output goes nowhere.
pid_t startCli(const std::vector<std::string> &arguments) {
  std::vector<char *> argv{const_cast<char *>(RGBCURVES_CLI_PATH)};
  for (const auto &a : arguments)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, RGBCURVES_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The largest resident size of a run of rgbcurves, in kilobytes.
long peakKilobytes(const std::vector<std::string> &arguments) {
  const pid_t pid = startCli(arguments);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return usage.ru_maxrss;
}

// Four jobs of large pictures take four times the memory of one; under a budget that holds
// one of them they take turns, and the batch's peak is that of one job.
TEST_F(Batch, JobsWaitWhileTheirMemoryWouldPassTheBudget) {
  if (std::getenv("RGBCURVES_SANITIZED") != nullptr)
    GTEST_SKIP() << "the sanitizers' own memory hides the jobs'";
  const std::string big = dir / "big";
  fs::create_directories(big);
  for (const char *name : {"p1.png", "p2.png", "p3.png", "p4.png"})
    shell("ffmpeg -v error -f lavfi -i testsrc2=size=2400x1600 -frames:v 1 -pix_fmt rgb48be '" +
          big + "/" + name + "'");
  auto peak = [&](const std::string &out, const std::string &jobs, const std::string &memory) {
    return peakKilobytes(
        {"batch", big, "--out", out, "--preset", look, "--jobs", jobs, "--memory", memory});
  };
  const long one = peak(dir / "o1", "1", "1T");
  const long four = peak(dir / "o4", "4", "1T");
  const long budgeted = peak(dir / "budgeted", "4", "1");
  EXPECT_GT(four, one * 3 / 2) << "the four jobs never ran at once: nothing here to bound";
  EXPECT_LT(budgeted, one * 5 / 4) << "one job: " << one << " KB, four: " << four << " KB";
}

// Two batches with different looks on one output at once, in the order that once mixed
// them: the first stopped after its output is in place and before its record is, the second
// run meanwhile. Whatever the order, the record must speak for the output it sits beside, so
// that a rerun with the first look redoes what the second made.
TEST_F(Batch, TwoBatchesAtOnceNeverMixRecordsAndOutputs) {
  if (std::getenv("RGBCURVES_SANITIZED") != nullptr)
    GTEST_SKIP() << "heavy process test, run in the default build";
  const std::string many = dir / "many", graded = dir / "graded", lookB = dir / "b.json";
  fs::create_directories(many);
  std::vector<std::string> names;
  for (unsigned i = 0; i < 40; ++i) {
    names.push_back(std::string("p").append(std::to_string(100 + i)).append(".tif"));
    clitest::writePicture(many + "/" + names.back(),
                          clitest::makePattern(16, 8, 3, OIIO::TypeDesc::UINT8, 10 + i));
  }
  clitest::writeFile(lookB, R"({"curves": {"master": [[0, 0], [80, 40], [255, 255]]}})");
  auto args = [&](const std::string &input, const std::string &preset, const std::string &out) {
    return std::vector<std::string>{"batch", input, "--out", out, "--preset", preset};
  };
  ASSERT_EQ(runCli(args(many, look, dir / "reference")).exitCode, 0);

  // The first batch is stopped where an output is in place without its record.
  const pid_t first = startCli(args(many, look, graded));
  ASSERT_GT(first, 0);
  auto recordOf = [&](const std::string &name) {
    return graded + "/" + std::string(".").append(name).append(".rgbcurves.json");
  };
  std::string caught;
  int status = 0;
  // One job grades the inputs in order: watch the next one only, to catch it in time.
  for (std::size_t next = 0;
       caught.empty() && next < names.size() && ::waitpid(first, &status, WNOHANG) == 0;) {
    std::error_code error;
    if (!fs::exists(graded + "/" + names[next], error))
      continue;
    if (!fs::exists(recordOf(names[next]), error)) {
      ::kill(first, SIGSTOP);
      if (!fs::exists(recordOf(names[next]), error)) {
        caught = names[next];
        break;
      }
      ::kill(first, SIGCONT);
    }
    ++next;
  }
  ASSERT_FALSE(caught.empty()) << "the first batch was never caught between output and record";

  // The second has that output to itself for as long as it needs, or waits for the first.
  const pid_t second = startCli(args(many + "/" + caught, lookB, graded));
  ASSERT_GT(second, 0);
  for (int i = 0; i < 100 && ::waitpid(second, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(first, SIGCONT);
  for (const pid_t pid : {first, second}) {
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const auto r = runCli(args(many, look, graded));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "rgbcurves: batch: 1 graded, 39 already complete, 0 failed\n");
  for (const auto &name : names)
    EXPECT_SAME_BYTES(readFile(graded + "/" + name), readFile(dir / "reference/" + name));
}

TEST_F(Batch, AKilledBatchLeavesNoPartialFileAndARerunCompletes) {
  // A process test of many runs whose code paths the tests above take under the sanitizers.
  if (std::getenv("RGBCURVES_SANITIZED") != nullptr)
    GTEST_SKIP() << "heavy process test, run in the default build";
  const std::string clips = dir / "clips", graded = dir / "graded";
  fs::create_directories(clips);
  for (const char *name : {"c1.mkv", "c2.mkv", "c3.mkv", "c4.mkv"})
    makeVideo(clips + "/" + name, 40, 96, 64);
  const std::vector<std::string> args = {"batch", clips,       "--out", graded,      "--preset",
                                         look,    "--encoder", "ffv1",  "--threads", "1"};

  // Killed outright (no handler runs) while the second clip is being written.
  const pid_t pid = startCli(args);
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto midway = [&] {
    std::error_code error;
    if (!fs::exists(graded + "/c1.mkv", error))
      return false;
    for (const auto &name : hiddenFiles(graded))
      if (name.find(".rgbcurves-") != std::string::npos) // an output being written
        return true;
    return false;
  };
  while (!midway() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before it could be killed";

  // A final name holds a whole file; the one being written is under a hidden name only.
  const auto finished = visibleFiles(graded);
  ASSERT_FALSE(finished.empty());
  EXPECT_LT(finished.size(), 4u);
  for (const auto &name : finished)
    EXPECT_EQ(frameChecksums(graded + "/" + name), rendered(clips + "/" + name, name)) << name;

  const std::string report = dir / "report.jsonl";
  std::vector<std::string> rerun = args;
  rerun.insert(rerun.end(), {"--report", report});
  const auto r = runCli(rerun);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(visibleFiles(graded),
            (std::vector<std::string>{"c1.mkv", "c2.mkv", "c3.mkv", "c4.mkv"}));
  // The killed batch's temporary file is gone with it.
  EXPECT_EQ(hiddenFiles(graded),
            (std::vector<std::string>{".c1.mkv.rgbcurves.json", ".c2.mkv.rgbcurves.json",
                                      ".c3.mkv.rgbcurves.json", ".c4.mkv.rgbcurves.json"}));
  for (const auto &[input, record] : readReport(report)) {
    const std::string name = fs::path(input).filename().string();
    const bool wasDone = std::find(finished.begin(), finished.end(), name) != finished.end();
    EXPECT_EQ(record.at("status"), wasDone ? "skipped" : "done") << name;
    EXPECT_EQ(frameChecksums(graded + "/" + name), rendered(clips + "/" + name, name)) << name;
  }
}

} // namespace
