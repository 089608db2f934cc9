// rgbcurves render on videos made by the test with ffmpeg: frames, duration and audio come
// through, and with a lossless encoder every frame equals the single-image render of the
// same decoded frame.
#include <gtest/gtest.h>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using clitest::shell;

constexpr const char *kLookItems[] = {
    "--set", "MASTER_POINT2_Y=210", "--set", "BLUE_POINT1_Y=40", "--set", "SOFTEN=2"};

std::string probe(const std::string &path, const std::string &entries, const std::string &streams) {
  return shell("ffprobe -v error -count_frames -select_streams " + streams + " -show_entries " +
               entries + " -of default=noprint_wrappers=1 '" + path + "'");
}

// The audio packets' checksum: equal only when the stream was copied untouched.
std::string audioChecksum(const std::string &path) {
  return shell("ffmpeg -v error -i '" + path + "' -map 0:a -c copy -f md5 -");
}

class VideoRender : public testing::Test {
protected:
  ScratchDirectory dir;
  std::vector<std::string> renderArgs(const std::string &in, const std::string &out) {
    std::vector<std::string> args = {"render", in, out};
    args.insert(args.end(), std::begin(kLookItems), std::end(kLookItems));
    return args;
  }
};

TEST_F(VideoRender, LosslessFramesEqualSingleImageRenders) {
  // Six RGB frames and a second of PCM audio in Matroska.
  const std::string in = dir / "in.mkv", out = dir / "out.mkv";
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=48x32:rate=10:duration=0.6 -f lavfi -i "
        "sine=frequency=330:sample_rate=8000:duration=0.6 -c:v ffv1 -pix_fmt bgr0 -c:a "
        "pcm_s16le '" +
        in + "'");
  auto args = renderArgs(in, out);
  args.insert(args.end(), {"--encoder", "ffv1", "--threads", "3"});
  const auto r = runCli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, ""); // no progress line when stderr is not a terminal

  EXPECT_EQ(probe(out, "stream=nb_read_frames,codec_name", "v"),
            "codec_name=ffv1\nnb_read_frames=6\n");
  EXPECT_EQ(probe(out, "format=duration", "v"), probe(in, "format=duration", "v"));
  EXPECT_EQ(audioChecksum(out), audioChecksum(in));

  shell("ffmpeg -v error -i '" + in + "' '" + (dir / "in%d.png") + "'");
  shell("ffmpeg -v error -i '" + out + "' '" + (dir / "out%d.png") + "'");
  for (int frame = 1; frame <= 6; ++frame) {
    const std::string single = dir / ("single" + std::to_string(frame) + ".png");
    const auto one = runCli(renderArgs(dir / ("in" + std::to_string(frame) + ".png"), single));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(clitest::readPicture(dir / ("out" + std::to_string(frame) + ".png")),
              clitest::readPicture(single))
        << "frame " << frame;
  }
}

TEST_F(VideoRender, DefaultEncoderKeepsFramesDurationAndAudio) {
  const std::string in = dir / "in.mp4", out = dir / "out.mp4";
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 -f lavfi -i "
        "sine=frequency=440:duration=0.4 -c:v libx264 -pix_fmt yuv420p -c:a aac '" +
        in + "'");
  const auto r = runCli(renderArgs(in, out));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(probe(out, "stream=codec_name,pix_fmt,nb_read_frames", "v"),
            "codec_name=h264\npix_fmt=yuv420p\nnb_read_frames=10\n");
  EXPECT_EQ(probe(out, "stream=duration", "v"), probe(in, "stream=duration", "v"));
  EXPECT_EQ(audioChecksum(out), audioChecksum(in));
}

} // namespace
