// Looks on the command line: a preset and the same values through --set give the same
// picture, .acv files import, and presets and --sets apply in the order given.
#include <gtest/gtest.h>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;

// GoogleTest builds a new fixture for each test, so `in.png` is written afresh and no test sees
// another's renders.
class Look : public testing::Test {
protected:
  ScratchDirectory dir;
  void SetUp() override {
    clitest::writePicture(dir / "in.png",
                          clitest::makePattern(41, 19, 3, OIIO::TypeDesc::UINT8, 11));
  }
  // Renders with the arguments and returns the written pixels.
  std::vector<float> render(const std::string &name, std::vector<std::string> look) {
    // The look arguments follow the two paths in the caller's order, which
    // PresetsAndSetsApplyInOrder depends on.
    std::vector<std::string> args = {"render", dir / "in.png", dir / name};
    args.insert(args.end(), look.begin(), look.end());
    const auto r = runCli(args);
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function; after a failed
    // run the read below is still tried.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return clitest::readPicture(dir / name).values;
  }
};

TEST_F(Look, PresetAndTheSameSetsGiveTheSamePicture) {
  clitest::writeFile(dir / "look.json", R"({
    "curves": { "red": [[0, 0], [100, 140], [255, 255]] },
    "output": "Composite",
    "splitView": { "show": true, "layout": "Vertical", "percent": 60 },
    "qualifier": { "luma": { "startThreshold": 20, "startSoftness": 10, "endThreshold": 90 },
                   "invert": "Invert Mask" },
    "parameters": { "169": "off" }
  })");
  const auto fromPreset = render("preset.png", {"--preset", dir / "look.json"});
  // The sets mix the accepted spellings: `=` or `:`, a name or a number (159 is the luma start
  // softness), a choice by number or by label. The preset's first red point, "Composite" and
  // parameter 169 have no set here, so equality also needs them to match the defaults.
  const auto fromSets = render("sets.png", {"--set", "RED_POINT2_X=100",
                                            "--set", "RED_POINT2_Y=140",
                                            "--set", "RED_POINT3_X:255",
                                            "--set", "RED_POINT3_Y=255",
                                            "--set", "SHOW_SPLIT_VIEW=on",
                                            "--set", "SPLIT_VIEW_LAYOUT=2",
                                            "--set", "SPLIT_VIEW_PERCENT=60",
                                            "--set", "LUMA_START_THRESHOLD=20",
                                            "--set", "159=10",
                                            "--set", "LUMA_END_THRESHOLD=90",
                                            "--set", "INVERT=Invert Mask"});
  EXPECT_EQ(fromPreset, fromSets);
  // Without this, two looks that were both ignored would pass as equal.
  EXPECT_NE(fromPreset, clitest::readPicture(dir / "in.png").values);
}

TEST_F(Look, CurveFileImportsAsItsPoints) {
  // version 4, two curves: master (0,0) (64,96) (255,255), red (0,30) (255,255); as
  // (output, input) pairs of big-endian words.
  const uint16_t words[] = {4, 2, 3, 0, 0, 96, 64, 255, 255, 2, 30, 0, 255, 255};
  std::string bytes;
  // High byte first: 96 becomes 0x00 0x60. Appending a list of chars keeps the zero bytes.
  for (const uint16_t w : words)
    bytes += {char(w >> 8), char(w & 0xff)};
  clitest::writeFile(dir / "look.acv", bytes);
  const auto fromCurves = render("acv.png", {"--preset", dir / "look.acv"});
  // The pair 96, 64 in the file is output then input, hence X=64 and Y=96. Red's end point
  // (255,255) is left to the default.
  const auto fromSets =
      render("sets.png",
             {"--set", "MASTER_POINT2_X=64", "--set", "MASTER_POINT2_Y=96", "--set",
              "MASTER_POINT3_X=255", "--set", "MASTER_POINT3_Y=255", "--set", "RED_POINT1_Y=30"});
  EXPECT_EQ(fromCurves, fromSets);
}

TEST_F(Look, PresetsAndSetsApplyInOrder) {
  clitest::writeFile(dir / "luma.json", R"({"output": "Luma"})");
  const auto composite = render("composite.png", {});
  const auto luma = render("luma.png", {"--preset", dir / "luma.json"});
  // The order checks below prove something only if the two views differ.
  EXPECT_NE(luma, composite);
  EXPECT_EQ(render("later-set.png", {"--preset", dir / "luma.json", "--set", "VIEW_MODE=1"}),
            composite);
  // The same two arguments swapped: if sets were applied after all presets, this would give the
  // composite.
  EXPECT_EQ(render("later-preset.png", {"--set", "VIEW_MODE=1", "--preset", dir / "luma.json"}),
            luma);
}

} // namespace
