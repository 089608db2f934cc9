// The batch display's time left: judged by the pixels of the frames graded and to grade, so
// that a long video after many small pictures is not "done" once the pictures are.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "apps/rgbcurves/batch/BatchProgress.h"

namespace {

using rgbcurves::BatchProgress;
using rgbcurves::ItemWork;

// The last ETA drawn on file ("" when none).
std::string lastEta(std::FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += char(c);
  const auto line = text.substr(text.rfind('\r') == std::string::npos ? 0 : text.rfind('\r'));
  const auto at = line.find("ETA ");
  return at == std::string::npos ? "" : line.substr(at + 4, line.find('\033', at) - at - 4);
}

TEST(BatchProgress, TimeLeftIsJudgedByPixelsNotFiles) {
  // Four pictures of 100 pixels, one second each, then a video of 100 frames of 100 pixels.
  const struct {
    const char *what;
    std::vector<ItemWork> work;
    std::string eta; // after the pictures
  } cases[] = {
      {"sizes known", {{1, 100}, {1, 100}, {1, 100}, {1, 100}, {100, 100}}, "1:40"},
      {"a size unknown counts as the mean of the rest",
       {{1, 100}, {1, 100}, {1, 100}, {1, 100}, {0, 0}},
       "0:01"},
      {"no sizes: by files", {}, "0:01"},
  };
  for (const auto &c : cases) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    auto now = std::chrono::steady_clock::time_point{};
    {
      BatchProgress progress(5, file, [&] { return now; });
      if (!c.work.empty())
        progress.setWork(c.work);
      for (std::size_t i = 0; i < 4; ++i) {
        now += std::chrono::seconds(1);
        progress.frameDone(i);
        progress.fileDone(i, true);
      }
      EXPECT_EQ(lastEta(file), c.eta) << c.what;
      // Half the video, in another 50 seconds: 50 left.
      for (int f = 0; f < 50 && !c.work.empty() && c.work[4].frames > 0; ++f) {
        now += std::chrono::seconds(1);
        progress.frameDone(4);
      }
      if (!c.work.empty() && c.work[4].frames > 0) {
        EXPECT_EQ(lastEta(file), "0:50") << c.what;
      }
    }
    std::fclose(file);
  }
}

// Skipped inputs take no time and leave the estimate to the ones graded.
TEST(BatchProgress, SkippedInputsAreNoWork) {
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  auto now = std::chrono::steady_clock::time_point{};
  {
    BatchProgress progress(3, file, [&] { return now; });
    progress.setWork({{1, 1000}, {1, 100}, {1, 100}});
    progress.fileDone(0, false);
    now += std::chrono::seconds(2);
    progress.frameDone(1);
    progress.fileDone(1, true);
    EXPECT_EQ(lastEta(file), "0:02");
  }
  std::fclose(file);
}

} // namespace
