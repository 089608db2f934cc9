// Curve files in and out: export-curves writes the .acv layout that --preset reads back to
// the same look and that FFmpeg's curves filter applies; GIMP Curves presets on the command
// line, with the note a fitted free-hand curve brings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"
#include "tests/looks/LookTestFiles.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using testing::HasSubstr;

using looktest::kData;
using looktest::kPhoto;

TEST(CurveFiles, ExportedAcvRoundTripsAndFfmpegAppliesIt) {
  ScratchDirectory dir;
  // Golden bytes for the small look.
  const auto small = runCli({"export-curves", kData + "/small.json", dir / "small.acv"});
  ASSERT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(clitest::readFile(dir / "small.acv"), clitest::readFile(kData + "/small.acv"));

  for (const char *look : {"teal-orange", "cross-process"}) {
    SCOPED_TRACE(look);
    const std::string acv = dir / (std::string(look) + ".acv");
    const auto exported = runCli({"export-curves", look, acv});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    ASSERT_EQ(runCli({"render", kPhoto, dir / "look.png", "--look", look}).exitCode, 0);
    ASSERT_EQ(runCli({"render", kPhoto, dir / "acv.png", "--preset", acv}).exitCode, 0);
    const auto graded = clitest::readPicture(dir / "look.png");
    EXPECT_EQ(clitest::readPicture(dir / "acv.png"), graded);

    // FFmpeg builds an 8-bit table per curve and chains channel and master tables, rounding
    // in between; the effect evaluates both in float: they meet within 2 codes. (Processes
    // with nothing of ours in them: the normal build only.)
    if (std::getenv("RGBCURVES_SANITIZED"))
      continue;
    clitest::shell("ffmpeg -v error -y -i '" + kPhoto + "' -vf \"curves=psfile='" + acv +
                   "'\" -pix_fmt rgb24 '" + (dir / "ffmpeg.png") + "'");
    const auto applied = clitest::readPicture(dir / "ffmpeg.png");
    ASSERT_EQ(applied.values.size(), graded.values.size());
    float largest = 0;
    for (size_t i = 0; i < graded.values.size(); ++i)
      largest = std::max(largest, std::abs(applied.values[i] - graded.values[i]));
    EXPECT_LE(largest, 2);
  }
}

TEST(CurveFiles, ExportSaysWhatAnAcvCannotHold) {
  ScratchDirectory dir;
  const auto qualified = runCli({"export-curves", "deeper-sky", dir / "sky.acv"});
  EXPECT_EQ(qualified.exitCode, 0);
  EXPECT_THAT(qualified.err, HasSubstr("warning: " + (dir / "sky.acv") +
                                       ": a curve file holds the four curves only; it leaves "
                                       "out HUE_START_THRESHOLD"));
  const auto fractional =
      runCli({"export-curves", "--set", "MASTER_POINT2_X=100.4", dir / "frac.acv"});
  EXPECT_EQ(fractional.exitCode, 0);
  EXPECT_THAT(fractional.err, HasSubstr("point coordinates rounded to whole numbers"));
  const auto wrong = runCli({"export-curves", "s-curve", dir / "s.cube"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_THAT(wrong.err, HasSubstr("expected an .acv curve file"));
}

TEST(CurveFiles, GimpPresetsOnTheCommandLine) {
  ScratchDirectory dir;
  clitest::writeFile(dir / "lift.curves",
                     "# GIMP curves tool settings\n(time 0)\n(channel value)\n"
                     "(curve (curve-type smooth) (points 6 0 0.1 0.5 0.6 1 1))\n");
  clitest::writeFile(dir / "lift.json",
                     R"({"curves": {"master": [[0, 25.5], [127.5, 153], [255, 255]]}})");
  std::string drawn = "# GIMP curves tool settings\n(channel red)\n(curve (curve-type free) "
                      "(samples 256";
  for (int i = 0; i < 256; ++i)
    drawn += ' ' + std::to_string(std::sqrt(i / 255.0));
  drawn += "))\n";
  clitest::writeFile(dir / "drawn.crv", drawn);

  const auto gimp = runCli({"render", kPhoto, dir / "gimp.png", "--preset", dir / "lift.curves"});
  ASSERT_EQ(gimp.exitCode, 0) << gimp.err;
  EXPECT_EQ(gimp.err, "");
  ASSERT_EQ(runCli({"render", kPhoto, dir / "json.png", "--preset", dir / "lift.json"}).exitCode,
            0);
  EXPECT_EQ(clitest::readPicture(dir / "gimp.png"), clitest::readPicture(dir / "json.png"));

  const auto fitted = runCli({"render", kPhoto, dir / "drawn.png", "--preset", dir / "drawn.crv"});
  ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
  EXPECT_THAT(fitted.err, testing::MatchesRegex("rgbcurves: note: .*drawn.crv: the free-hand red "
                                                "curve was fitted to [0-9]+ points; largest "
                                                "deviation [0-9.]+ of 255\n"));

  clitest::writeFile(dir / "broken.curves", "(channel value)\n(curve (points 4 0 0 1 x))\n");
  const auto broken = runCli({"render", kPhoto, dir / "x.png", "--preset", dir / "broken.curves"});
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_THAT(broken.err, HasSubstr("broken.curves: line 2: expected a point coordinate"));
}

// The samples of one channel's curve in a GIMP Curves settings text.
std::vector<double> gimpSamples(const std::string &text, const std::string &channel) {
  const auto at = text.find("(samples ", text.find("(channel " + channel + ")"));
  std::istringstream in(text.substr(at + 9));
  int count = 0;
  in >> count;
  std::vector<double> samples(size_t(std::max(count, 0)));
  for (double &v : samples)
    in >> v;
  return samples;
}

// export-curves --format gimp writes the look's whole chain per channel as GIMP's explicit
// curves: the samples are the effect's 256-entry 1D table itself (what export-lut writes), the
// value curve straight; our GIMP reader takes the file back to a look that grades a picture as
// the original does. A look the qualifier limits by colour, and a wrong extension, are refused.
TEST(CurveFiles, GimpCurvesHoldTheLooksTable) {
  ScratchDirectory dir;
  for (const char *look : {"warm-skin", "s-curve", "teal-orange"}) {
    SCOPED_TRACE(look);
    const std::string curves = dir / (std::string(look) + ".curves");
    const auto exported = runCli({"export-curves", look, curves, "--format", "gimp"});
    if (exported.exitCode != 0) {
      EXPECT_THAT(exported.err, HasSubstr("GIMP's curves cannot hold this look"));
      continue;
    }
    const std::string cube = dir / (std::string(look) + ".cube");
    ASSERT_EQ(runCli({"export-lut", look, cube, "--1d", "--size", "256"}).exitCode, 0);
    std::istringstream table(clitest::readFile(cube));
    std::vector<std::array<double, 3>> entries;
    for (std::string line; std::getline(table, line);) {
      std::istringstream values(line);
      std::array<double, 3> entry{};
      if (values >> entry[0] >> entry[1] >> entry[2])
        entries.push_back(entry);
    }
    ASSERT_EQ(entries.size(), 256u);
    const std::string text = clitest::readFile(curves);
    const char *channels[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
      const std::vector<double> samples = gimpSamples(text, channels[c]);
      ASSERT_EQ(samples.size(), 256u) << channels[c];
      for (size_t i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ(samples[i], std::clamp(entries[i][size_t(c)], 0.0, 1.0))
            << channels[c] << " " << i;
    }
    const std::vector<double> value = gimpSamples(text, "value");
    for (size_t i = 0; i < value.size(); ++i)
      EXPECT_FLOAT_EQ(value[i], double(i) / 255.0);

    ASSERT_EQ(runCli({"render", kPhoto, dir / "look.png", "--look", look}).exitCode, 0);
    const auto back = runCli({"render", kPhoto, dir / "back.png", "--preset", curves});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const clitest::FilePixels a = clitest::readPicture(dir / "look.png"),
                              b = clitest::readPicture(dir / "back.png");
    ASSERT_EQ(a.values.size(), b.values.size());
    float largest = 0;
    for (size_t i = 0; i < a.values.size(); ++i)
      largest = std::max(largest, std::abs(a.values[i] - b.values[i]));
    EXPECT_LE(largest, 1.0f) << "read back by the GIMP reader, within the fit's rounding";
  }
  const auto qualified = runCli({"export-curves", "deeper-sky", dir / "sky.curves"});
  EXPECT_EQ(qualified.exitCode, 1);
  EXPECT_THAT(qualified.err, HasSubstr("sky.curves: GIMP's curves cannot hold this look"));
  const auto named = runCli({"export-curves", "warm-skin", dir / "w.acv", "--format", "gimp"});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_THAT(named.err, HasSubstr("expected a GIMP curves file (.curves or .crv)"));
}

} // namespace
