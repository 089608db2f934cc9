// The shipped looks: found by name from the build tree as when installed, each rendering a
// real photograph as its JSON file says, the qualifier-limited one changing only part of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"
#include "tests/looks/LookTestFiles.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using testing::HasSubstr;

using looktest::kLooks;
using looktest::kPhoto;

struct ShippedLook {
  const char *name;
  bool limited; // a qualifier look leaves part of the picture as it was
};
constexpr ShippedLook kShippedLooks[] = {
    {"warm-skin", false},     {"teal-orange", false},    {"bleach-bypass", false},
    {"cross-process", false}, {"lifted-shadows", false}, {"s-curve", false},
    {"deeper-sky", true},
};

// Share of the pixels whose value differs in at least one channel.
double changedShare(const clitest::FilePixels &a, const clitest::FilePixels &b) {
  size_t changed = 0;
  const size_t count = a.values.size() / size_t(a.channels);
  for (size_t p = 0; p < count; ++p)
    for (int c = 0; c < a.channels; ++c)
      if (a.values[p * size_t(a.channels) + size_t(c)] !=
          b.values[p * size_t(a.channels) + size_t(c)]) {
        ++changed;
        break;
      }
  return double(changed) / double(count);
}

TEST(ShippedLooks, EachRendersThePhotographAsItsFileSays) {
  if (std::getenv("RGBCURVES_SANITIZED"))
    GTEST_SKIP() << "fourteen renders of a photograph: a heavy process test, run in the normal "
                    "build";
  ScratchDirectory dir;
  const clitest::FilePixels photo = clitest::readPicture(kPhoto);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(kLooks))
    names.push_back(entry.path().stem().string());
  EXPECT_EQ(names.size(), std::size(kShippedLooks)) << "every shipped look has a case here";
  for (const ShippedLook &look : kShippedLooks) {
    SCOPED_TRACE(look.name);
    const std::string out = dir / (std::string(look.name) + ".png");
    const auto r = runCli({"render", kPhoto, out, "--look", look.name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const clitest::FilePixels graded = clitest::readPicture(out);
    EXPECT_EQ(graded, clitest::renderInProcess(photo, {kLooks + "/" + look.name + ".json"}, {}));
    const double share = changedShare(photo, graded);
    if (look.limited) {
      EXPECT_GT(share, 0.01);
      EXPECT_LT(share, 0.5);
    } else {
      EXPECT_GT(share, 0.5);
    }
  }
}

TEST(ShippedLooks, NamesAndPaths) {
  ScratchDirectory dir;
  clitest::writeFile(dir / "mine.json",
                     R"({"curves": {"master": [[0, 0], [128, 90], [255, 255]]}})");
  // By path, and by name from a user's folder (found before the shipped ones).
  const auto byPath = runCli({"render", kPhoto, dir / "a.png", "--look", dir / "mine.json"});
  ASSERT_EQ(byPath.exitCode, 0) << byPath.err;
  const auto byName = runCli({"render", kPhoto, dir / "b.png", "--look", "mine"},
                             {"RGBCURVES_LOOKS=/nonexistent:" + dir.path().string()});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(clitest::readPicture(dir / "a.png"), clitest::readPicture(dir / "b.png"));

  const std::pair<const char *, const char *> refusals[] = {
      {"nope", "no look named \"nope\": expected one of bleach-bypass, cross-process"},
      {"warm skin", "a look name has only letters, digits, '-' and '_'"},
  };
  for (const auto &[name, message] : refusals) {
    const auto r = runCli({"render", kPhoto, dir / "c.png", "--look", name});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(message));
  }
}

} // namespace
