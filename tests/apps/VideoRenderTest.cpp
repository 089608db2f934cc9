// rgbcurves render on videos made by the test with ffmpeg: frames, duration and audio come
// through, and with a lossless encoder every frame equals the single-image render of the
// same decoded frame; a YUV source keeps its codes through a look that changes nothing;
// parts graded with --from/--to join back into the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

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

// libavformat reads a protocol from the front of a name; a name on the command line is a
// file's name all the same, the input's and the output's alike.
TEST_F(VideoRender, NamesLikeUrlsAreFileNames) {
  const struct {
    const char *input, *output;
    const char *size; // each input its own, so that the output shows what was read
  } cases[] = {
      {"file:x.mp4", "file:y.mp4", "48x32"},
      {"pipe:0.mp4", "pipe:1.mp4", "40x24"},
      {"10:30.mp4", "12:00.mp4", "32x20"},
  };
  const clitest::WorkingDirectory here(dir.path());
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=16x16:rate=10 -frames:v 2 -c:v mpeg4 x.mp4");
  for (const auto &c : cases) {
    shell(std::string("ffmpeg -v error -f lavfi -i testsrc2=size=") + c.size +
          ":rate=10 -frames:v 3 -c:v mpeg4 ./" + c.input);
    const auto r = runCli({"render", c.input, c.output, "--encoder", "mpeg4"});
    ASSERT_EQ(r.exitCode, 0) << c.input << ": " << r.err;
    const std::string size(c.size);
    EXPECT_EQ(probe(dir / c.output, "stream=width,height,nb_read_frames", "v"),
              "width=" + size.substr(0, 2) + "\nheight=" + size.substr(3) + "\nnb_read_frames=3\n")
        << c.input;
  }
}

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

// A ramp over every video-range code of Y (upper rows) and a band of gently changing
// colours (lower rows), graded with no change and written losslessly: the conversions to
// the effect's BGRA and back keep every sample within one code. The width is no multiple of
// any vector block of the converters.
TEST_F(VideoRender, YuvSourcesKeepTheirCodesThroughALookThatChangesNothing) {
  const struct {
    const char *pixelFormat;
    int bits;
  } cases[] = {{"yuv422p10le", 10}, {"yuv420p", 8}, {"yuv444p12le", 12}};
  constexpr int kWidth = 1022, kHeight = 32;
  for (const auto &c : cases) {
    const std::string in = dir / "ramp.mkv", out = dir / "kept.mkv";
    const int black = 16 << (c.bits - 8), span = 219 << (c.bits - 8), zero = 1 << (c.bits - 1);
    const auto text = [](int n) { return std::to_string(n); };
    const std::string across = "floor(X*%d/" + text(kWidth - 1) + ")";
    const auto ramp = [&](int from, int width) {
      std::string term = across;
      term.replace(term.find("%d"), 2, text(width));
      return text(from) + "+" + term;
    };
    const std::string swing = text(span / 11);
    const std::string lum =
        "if(lt(Y,16)," + ramp(black, span) + "," + ramp(black + span / 4, span / 2) + ")";
    const std::string cb =
        "if(lt(Y,16)," + text(zero) + "," + text(zero) + "+floor(" + swing + "*sin(X/40)))";
    const std::string cr =
        "if(lt(Y,16)," + text(zero) + "," + text(zero) + "+floor(" + swing + "*cos(X/60)))";
    shell("ffmpeg -v error -y -f lavfi -i \"nullsrc=s=" + text(kWidth) + "x" + text(kHeight) +
          ":r=25,format=" + c.pixelFormat + ",geq=lum='" + lum + "':cb='" + cb + "':cr='" + cr +
          "'\" -frames:v 2 -c:v ffv1 '" + in + "'");
    const auto r = runCli({"render", in, out, "--encoder", "ffv1", "--threads", "2"});
    ASSERT_EQ(r.exitCode, 0) << c.pixelFormat << ": " << r.err;
    EXPECT_EQ(probe(out, "stream=pix_fmt", "v"), std::string("pix_fmt=") + c.pixelFormat + "\n");
    const auto samples = [&](const std::string &path) {
      const std::string raw = path + ".raw";
      shell("ffmpeg -v error -y -i '" + path + "' -frames:v 1 -f rawvideo '" + raw + "'");
      return clitest::readFile(raw);
    };
    const std::string before = samples(in), after = samples(out);
    ASSERT_EQ(before.size(), after.size()) << c.pixelFormat;
    const std::size_t step = c.bits > 8 ? 2 : 1;
    int worst = 0;
    for (std::size_t i = 0; i + step <= before.size(); i += step) {
      const auto code = [&](const std::string &bytes) {
        return step == 2 ? int(uint8_t(bytes[i])) | int(uint8_t(bytes[i + 1])) << 8
                         : int(uint8_t(bytes[i]));
      };
      worst = std::max(worst, std::abs(code(before) - code(after)));
    }
    EXPECT_LE(worst, 1) << c.pixelFormat;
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

// The video frames' checksums, one a line, in presentation order.
std::vector<std::string> frameChecksums(const std::string &path) {
  std::istringstream lines(shell("ffmpeg -v error -i '" + path + "' -map 0:v -f framemd5 -"));
  std::vector<std::string> sums;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#')
      sums.push_back(line.substr(line.rfind(',') + 1));
  return sums;
}

TEST_F(VideoRender, PartsThatMeetJoinIntoTheWhole) {
  // Two seconds at 25 frames a second with PCM audio, the two on different clocks (1/12800
  // and 1/48000 s), under a timeline whose look changes within the first part: each frame is
  // graded for its time in the source.
  const std::string in = dir / "in.mov", timeline = dir / "fade.json";
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=48x32:rate=25:duration=2 -f lavfi -i "
        "sine=frequency=330:sample_rate=48000:duration=2 -c:v ffv1 -c:a pcm_s16le '" +
        in + "'");
  clitest::writeFile(
      timeline, R"({"version": 1, "keyframes": [{"time": 0, "look": {}}, {"time": 1.5, "look": )"
                R"({"curves": {"master": [[0, 0], [128, 200], [255, 255]]}}}]})");
  const auto grade = [&](const std::string &out, std::vector<std::string> range) {
    std::vector<std::string> args = {"render",     in,       out,         "--encoder", "ffv1",
                                     "--timeline", timeline, "--threads", "2"};
    args.insert(args.end(), range.begin(), range.end());
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  grade(dir / "whole.mkv", {});
  // Bounds between frames move on to the next frame: 0.62 s to frame 16 at 0.64 s, 1.3 s to
  // frame 33 at 1.32 s. The last part's end lies past the video's, on the video's clock but
  // past the audio's.
  grade(dir / "part1.mkv", {"--to", "0.62"});
  grade(dir / "part2.mkv", {"--from", "0.62", "--to", "0:01.3"});
  grade(dir / "part3.mkv", {"--from", "1.3", "--to", "300000000000000"});

  const auto whole = frameChecksums(dir / "whole.mkv");
  ASSERT_EQ(whole.size(), 50u);
  std::vector<std::string> joined;
  for (const char *part : {"part1.mkv", "part2.mkv", "part3.mkv"}) {
    const auto sums = frameChecksums(dir / part);
    joined.insert(joined.end(), sums.begin(), sums.end());
    EXPECT_EQ(probe(dir / part, "stream=start_time", "v"), "start_time=0.000000\n") << part;
  }
  EXPECT_EQ(joined.size(), 50u);
  EXPECT_EQ(joined, whole);

  // Joined by stream copy, each part but the last given its length on the frames' times
  // (audio packets run past a part's last frame), the parts give the whole's pictures and
  // sound at the whole's times.
  clitest::writeFile(dir / "parts.txt", "file 'part1.mkv'\nduration 0.64\nfile 'part2.mkv'\n"
                                        "duration 0.68\nfile 'part3.mkv'\n");
  shell("ffmpeg -v error -f concat -safe 0 -i '" + (dir / "parts.txt") + "' -c copy -copyts '" +
        (dir / "joined.mkv") + "'");
  EXPECT_EQ(frameChecksums(dir / "joined.mkv"), whole);
  const auto sound = [&](const std::string &path) {
    return shell("ffmpeg -v error -i '" + path + "' -map 0:a -f md5 -");
  };
  EXPECT_EQ(sound(dir / "joined.mkv"), sound(dir / "whole.mkv"));
  const auto times = [&](const std::string &path, const char *stream) {
    return shell("ffprobe -v error -select_streams " + std::string(stream) +
                 " -show_entries packet=pts_time -of csv=p=0 '" + path + "'");
  };
  for (const char *stream : {"v", "a"})
    EXPECT_EQ(times(dir / "joined.mkv", stream), times(dir / "whole.mkv", stream)) << stream;

  // A part past the end holds nothing, however far past: refused, and no file is left.
  for (const char *from : {"30", "4000000000000000", "99999999999999999999"}) {
    const auto r = runCli({"render", in, dir / "empty.mkv", "--from", from});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "rgbcurves: " + in +
                         ": no frame lies between --from and --to (the video lasts 2.000 s)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.mkv"));
  }
}

// Compressed sound starts before the video: AAC's priming packet and Opus's pre-skip have
// times below zero. The first part keeps them, so the parts hold every packet of the source
// once, and the documented stream-copy join decodes to the source's sound sample for sample.
TEST_F(VideoRender, PartsKeepEverySoundSample) {
  struct Case {
    const char *name;
    const char *container;
    const char *codecs; // ffmpeg's encoders for the source
  };
  const Case cases[] = {
      {"aac", "mp4", "-c:v libx264 -c:a aac"},
      {"opus", "webm", "-c:v libvpx-vp9 -deadline realtime -c:a libopus"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ext = std::string(".") + c.container;
    const std::string in = dir / (std::string("in-") + c.name + ext);
    const std::string part1 = dir / (std::string("part1-") + c.name + ext);
    const std::string part2 = dir / (std::string("part2-") + c.name + ext);
    const std::string joined = dir / (std::string("joined-") + c.name + ext);
    shell("ffmpeg -v error -f lavfi -i testsrc2=size=48x32:rate=25:duration=2 -f lavfi -i "
          "sine=frequency=330:sample_rate=48000:duration=2 " +
          std::string(c.codecs) + " '" + in + "'");
    ASSERT_EQ(runCli({"render", in, part1, "--to", "0.64"}).exitCode, 0);
    ASSERT_EQ(runCli({"render", in, part2, "--from", "0.64"}).exitCode, 0);
    const auto packets = [&](const std::string &path) {
      const std::string times = shell("ffprobe -v error -select_streams a -show_entries "
                                      "packet=pts -of csv=p=0 '" +
                                      path + "'");
      return std::count(times.begin(), times.end(), '\n');
    };
    EXPECT_EQ(packets(part1) + packets(part2), packets(in));
    const std::string list = dir / (std::string("parts-") + c.name + ".txt");
    clitest::writeFile(list, "file '" + part1 + "'\nduration 0.64\nfile '" + part2 + "'\n");
    shell("ffmpeg -v error -f concat -safe 0 -i '" + list + "' -c copy -copyts '" + joined + "'");
    EXPECT_EQ(packets(joined), packets(in));
    const auto sound = [&](const std::string &path) {
      return shell("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le - | md5sum");
    };
    EXPECT_EQ(sound(joined), sound(in));
  }
}

// A stream whose frames change size part way (MPEG-TS allows it) is refused, naming the file,
// and leaves no output.
TEST_F(VideoRender, ASizeChangeWithinTheStreamIsRefusedByName) {
  for (const char *size : {"32x24", "48x32"})
    shell("ffmpeg -v error -f lavfi -i testsrc2=size=" + std::string(size) +
          ":rate=10:duration=0.5 -c:v libx264 '" + (dir / (std::string(size) + ".ts")) + "'");
  clitest::writeFile(dir / "both.ts",
                     clitest::readFile(dir / "32x24.ts") + clitest::readFile(dir / "48x32.ts"));
  const auto r = runCli({"render", dir / "both.ts", dir / "out.mkv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "rgbcurves: " + (dir / "both.ts") +
                       ": the video changes size from 32x24 to 48x32 within the stream\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mkv"));
}

} // namespace
