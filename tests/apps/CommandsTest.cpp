// The commands besides render: info, params (table and JSON), plot, demo, --help, and where
// the effect is looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;

// A newline at the end of the text adds no empty last line, so the size is the number of lines
// printed.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The fragments are matched as exact text, spacing included, so a change to the layout of info's
// output has to be made here too.
TEST(Commands, InfoShowsTheDescriptorAndStartUp) {
  const auto r = runCli({"info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char *part :
       {"match name  VELK RGB Curves", "entry point EffectMain", "version     524290 (0x80002)",
        "flags       0x8040, 0x100", "formats     BGra VUya vUYa Bgra Vuya bgra vuya VUYA",
        "170 reported, 169 declared", "Hue lanes:    vector arc tangent checked"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST(Commands, ParamsListsEveryParameterWithItsSymbol) {
  const auto r = runCli({"params"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto table = lines(r.out);
  // With the header in row 0, a parameter's row number equals its index; the checks on rows 1, 137
  // and 169 below rely on that.
  ASSERT_EQ(table.size(), 170u); // a header and 169 parameters
  EXPECT_NE(table[1].find("VIEW_MODE"), std::string::npos);
  EXPECT_NE(table[1].find("choices: Composite|Luma"), std::string::npos);
  // Index 137 is SHOW_MASK, identifier 169, inside two groups.
  EXPECT_NE(table[137].find("  137  169      SHOW_MASK"), std::string::npos) << table[137];
  EXPECT_NE(table[169].find("SECONDARY_GROUP_END"), std::string::npos);
}

TEST(Commands, ParamsJsonHoldsOneObjectPerParameter) {
  const auto r = runCli({"params", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.front(), '[');
  // Each object carries one "index" key, so counting keys counts parameters without a JSON parser.
  // The fragments further down also fix the line breaks and indentation.
  EXPECT_EQ(count(r.out, "\"index\":"), 169u);
  EXPECT_EQ(count(r.out, "\"type\": \"slider\""), 144u);
  EXPECT_EQ(count(r.out, "\"type\": \"groupStart\""), 10u);
  for (const char *part :
       {"\"index\": 137,\n    \"identifier\": 169,\n    \"symbol\": \"SHOW_MASK\"",
        "\"symbol\": \"SHOW_MASK\"", "\"label\": \"Show Mask\"",
        "\"choices\": [\n      \"None\",\n      \"Invert Limit Color\",\n      \"Invert Mask\"\n",
        "\"group\": [\n      \"Secondary Color Correction\",\n      \" \",\n      \"Hue\",\n"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

// Checks both spellings of the help request for each command, then the general help, whose two
// forms must print the same text.
TEST(Commands, EveryCommandHasHelp) {
  for (const char *command : {"info", "params", "render", "plot", "demo"}) {
    const auto r = runCli({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command;
    // "help COMMAND" says the same.
    const auto asked = runCli({"help", command});
    EXPECT_EQ(asked.exitCode, 0) << command;
    EXPECT_EQ(asked.out, r.out) << command;
  }
  EXPECT_EQ(runCli({"--help"}).exitCode, 0);
  EXPECT_EQ(runCli({"help"}).out, runCli({"--help"}).out);
}

TEST(Commands, EffectOptionAndVariableAreUsed) {
  // The variable is taken when there is no option; the option wins over the variable.
  const std::string bogus = "RGBCURVES_EFFECT=/nonexistent/effect.so";
  // The failure is what proves the variable is read: were it ignored, this run would behave like a
  // plain info. The next run keeps the bad path and succeeds only because the option overrides it.
  EXPECT_NE(runCli({"info"}, {bogus}).exitCode, 0);
  EXPECT_EQ(runCli({"info", "--effect", RGBCURVES_EFFECT_PATH}, {bogus}).exitCode, 0);
  EXPECT_EQ(runCli({"info"}, {std::string("RGBCURVES_EFFECT=") + RGBCURVES_EFFECT_PATH}).exitCode,
            0);
}

TEST(Commands, PlotDrawsTheCurvesWithTheHistogram) {
  ScratchDirectory dir;
  clitest::writePicture(dir / "in.png", clitest::makePattern(16, 16, 3, OIIO::TypeDesc::UINT8, 5));
  const auto plain = runCli({"plot", "-o", dir / "plain.png"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // The second plot differs from the first in two ways, a moved curve point and a picture for the
  // histogram, so the final comparison covers them together.
  const auto graded = runCli({"plot", "--set", "MASTER_POINT2_Y=128", "--image", dir / "in.png",
                              "-o", dir / "graded.png"});
  ASSERT_EQ(graded.exitCode, 0) << graded.err;
  const auto a = clitest::readPicture(dir / "plain.png");
  const auto b = clitest::readPicture(dir / "graded.png");
  EXPECT_EQ(a.channels, 3);
  EXPECT_EQ(a.type, OIIO::TypeDesc::UINT8);
  // Equal widths show that the added histogram leaves the plot's width alone, so the difference in
  // values is not one of width.
  EXPECT_EQ(a.width, b.width);
  EXPECT_NE(a.values, b.values);
}

TEST(Commands, VersionIsTheProjectsOwn) {
  const auto r = runCli({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // The whole output is compared, newline included, so this string has to follow every change of
  // version.
  EXPECT_EQ(r.out, "rgbcurves 8.0.2\n");
}

TEST(Commands, DemoPrintsOnlyThePathsItWrote) {
  ScratchDirectory dir;
  // The scratch directory starts empty, so "out" does not exist yet and the command has to create
  // it.
  const auto r = runCli({"demo", dir / "out"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto paths = lines(r.out);
  // runCli keeps stderr apart, so messages there do not count; any extra line on stdout would
  // break a script reading the paths.
  ASSERT_EQ(paths.size(), 4u) << r.out;
  // Absolute paths: right from wherever they are read.
  for (const auto &path : paths) {
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    // Decoding each file shows that the path leads to a real picture and not merely to a name.
    EXPECT_GT(clitest::readPicture(path).width, 0) << path;
  }
  // The split view's right half is the sample itself, the graded left half differs from it.
  const auto graded = clitest::readPicture(paths[0]);
  const auto mask = clitest::readPicture(paths[1]);
  EXPECT_NE(graded.values, mask.values);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path() / "out"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Comparing the complete sorted list also catches leftover files that the command did not mean
  // to keep.
  EXPECT_EQ(names, (std::vector<std::string>{"curves.png", "graded.png", "mask.png", "split.png"}));
}

} // namespace
