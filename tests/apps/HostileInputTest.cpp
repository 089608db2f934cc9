// Inputs that once cost the command line all its memory: picture and video headers that claim
// sizes the file does not hold. Each is refused, naming the file and the size, without taking the
// memory first; stderr stays open to a sanitizer's report while libraries are silenced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "apps/rgbcurves/pictures/QuietStderr.h"
#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

extern "C" void __sanitizer_report_error_summary(const char *summary) __attribute__((weak));

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

uint32_t crc32(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string bigEndian(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string &type, const std::string &data) {
  return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A 68-byte RGBA PNG whose header claims width x height; its pixel data is 11 bytes.
std::string claimingPng(uint32_t width, uint32_t height) {
  const std::string header =
      bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", std::string("\x78\x9c\x62\x60\x18\x05\xa3\x60\x14\x0c\x77", 11)) +
         chunk("IEND", "");
}

using clitest::sanitized;

long largestChildKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

TEST(HostileInput, PictureHeadersAreCheckedBeforeMemoryIsTaken) {
  clitest::ScratchDirectory dir;
  const std::string png = claimingPng(30000, 30000);
  ASSERT_EQ(png.size(), 68u);
  clitest::writeFile(dir / "huge.png", png);
  clitest::writeFile(dir / "vast.png", claimingPng(100000, 100000));
  // A video stream's header states its frames' size, which the probe would decode.
  clitest::writeFile(dir / "huge.y4m",
                     "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\nabcdefgh");

  struct Case {
    const char *what;
    std::vector<std::string> args;
    const char *message;
  };
  const Case cases[] = {
      {"render at the default limit",
       {"render", dir / "huge.png", dir / "out.png"},
       "huge.png: the picture is 30000x30000 (900000000 pixels), more than --max-pixels "
       "100000000 allows"},
      {"plot at the default limit",
       {"plot", "--image", dir / "huge.png", "-o", dir / "plot.png"},
       "huge.png: the picture is 30000x30000"},
      {"a limit of its own",
       {"render", dir / "huge.png", dir / "out.png", "--max-pixels", "5"},
       "more than --max-pixels 5 allows"},
      {"a video's frames",
       {"render", dir / "huge.y4m", dir / "out.mkv"},
       "huge.y4m: the video's frames are 16000x16000 (256000000 pixels), more than --max-pixels "
       "100000000 allows"},
      // Let through, the header costs nothing until the pixels are found missing.
      {"a raised limit",
       {"render", dir / "huge.png", dir / "out.png", "--max-pixels", "1000000000"},
       "huge.png: cannot read the image"},
  };
  for (const Case &c : cases) {
    const auto r = clitest::runCli(c.args);
    EXPECT_NE(r.exitCode, 0) << c.what;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.what;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // 30000x30000 of 8-bit RGBA is 3.6 GB for the frame and 3.6 GB for the file's values.
  if (!sanitized()) {
    EXPECT_LT(largestChildKilobytes(), 512 * 1024) << "a run took the memory its header claimed";
  }

  // More than the machine holds: never a bare bad_alloc. (A sanitizer's allocator aborts on
  // such a request by design, so only the normal build makes it.)
  if (!sanitized()) {
    const auto r = clitest::runCli(
        {"render", dir / "vast.png", dir / "out.png", "--max-pixels", "20000000000"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr("vast.png: ")) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("bad_alloc"))) << r.err;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"huge.png", "huge.y4m", "vast.png"}));
}

// What a library prints while the quiet is on is dropped; a sanitizer's report is not.
TEST(HostileInput, QuietStderrLetsSanitizerReportsThrough) {
  clitest::ScratchDirectory dir;
  const std::string captured = dir / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  {
    const rgbcurves::QuietStderr quiet("in.png");
    std::fprintf(stderr, "libpng warning: noise\n");
    if (__sanitizer_report_error_summary != nullptr)
      __sanitizer_report_error_summary("a finding while quiet");
  }
  std::fprintf(stderr, "after\n");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  const std::string text = clitest::readFile(captured);
  EXPECT_THAT(text, Not(HasSubstr("noise")));
  EXPECT_THAT(text, HasSubstr("after"));
  if (__sanitizer_report_error_summary != nullptr) {
    EXPECT_THAT(text, HasSubstr("a finding while quiet"));
  }
}

} // namespace
