// rgbcurves render on real encoded sources that the test makes with ffmpeg: each graded with
// the default encoder for its container and source, then decoded back completely; the codec,
// its tag and profile, the pixel format and range, the frame count, the rotation and the
// other streams are what a player needs to see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/apps/CliRunner.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using clitest::shell;

constexpr const char *kSource = "testsrc2=size=64x48:rate=10:duration=0.5"; // five frames

struct SourceCase {
  const char *name;
  const char *input;              // file name of the source
  std::string make;               // ffmpeg arguments after the lavfi inputs; @ is the source's path
  const char *output;             // file name of the graded file
  std::vector<std::string> extra; // further options of render
  // ffprobe's view of the graded file's streams, one line each, every frame decoded: codec,
  // profile, type, tag, pixel format, range, frames.
  std::vector<std::string> streams;
  const char *note; // on stderr after the output's name, or empty
};

const std::string kFields =
    "stream=codec_type,codec_name,codec_tag_string,profile,pix_fmt,color_range,nb_read_frames";

const SourceCase kSourceCases[] = {
    {"h264_8bit",
     "in.mp4",
     "-f lavfi -i sine=duration=0.5 -c:v libx264 -pix_fmt yuv420p -c:a aac @",
     "out.mp4",
     {},
     {"h264|High|video|avc1|yuv420p|unknown|5", "aac|LC|audio|mp4a|22"},
     ""},
    {"hevc_10bit",
     "in.mp4",
     "-c:v libx265 -pix_fmt yuv420p10le -x265-params log-level=error @",
     "out.mp4",
     {},
     {"hevc|Main 10|video|hvc1|yuv420p10le|tv|5"},
     ""},
    {"prores_422hq_10bit",
     "in.mov",
     "-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le -color_range tv @",
     "out.mov",
     {},
     {"prores|HQ|video|apch|yuv422p10le|tv|5"},
     ""},
    // Told to use H.264 in QuickTime, 10-bit 4:2:2 keeps the tag players know (not AVC-Intra).
    {"prores_to_h264_in_mov",
     "in.mov",
     "-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le @",
     "out.mov",
     {"--encoder", "libx264"},
     {"h264|High 4:2:2|video|avc1|yuv422p10le|unknown|5"},
     ""},
    {"vp9_opus",
     "in.webm",
     "-f lavfi -i sine=duration=0.5:sample_rate=48000 -c:v libvpx-vp9 -deadline realtime "
     "-c:a libopus @",
     "out.webm",
     {},
     {"vp9|Profile 0|video|[0][0][0][0]|yuv420p|tv|5", "opus|unknown|audio|[0][0][0][0]|26"},
     ""},
    // WebM holds no AAC: the audio is encoded again as Opus.
    {"h264_aac_into_webm",
     "in.mp4",
     "-f lavfi -i sine=duration=0.5 -c:v libx264 -pix_fmt yuv420p -c:a aac @",
     "out.webm",
     {},
     {"vp9|Profile 0|video|[0][0][0][0]|yuv420p|tv|5", "opus|unknown|audio|[0][0][0][0]|26"},
     ""},
    // MPEG-TS has no codec table to ask: the muxer itself is asked, and takes H.264. ffprobe
    // lists the stream twice, under its program and on its own.
    {"h264_into_mpegts",
     "in.mp4",
     "-c:v libx264 -pix_fmt yuv420p @",
     "out.ts",
     {},
     {"h264|High|video|[27][0][0][0]|yuv420p|unknown|5",
      "h264|High|video|[27][0][0][0]|yuv420p|unknown|5"},
     ""},
    {"subtitle_kept",
     "in.mkv",
     "-i @.srt -c:v libx264 -c:s srt @",
     "out.mkv",
     {},
     {"h264|High|video|[0][0][0][0]|yuv420p|tv|5", "subrip|unknown|subtitle|[0][0][0][0]|1"},
     ""},
    {"subtitle_left_out",
     "in.mkv",
     "-i @.srt -c:v libx264 -c:s srt @",
     "out.mp4",
     {},
     {"h264|High|video|avc1|yuv420p|unknown|5"},
     ": left out what the MP4 (MPEG-4 Part 14) container cannot hold: stream 1 (subtitle, "
     "subrip)\n"},
    // 12-bit 4:4:4 has no H.264 format: written at 10 bits, and said so.
    {"ffv1_12bit_444_into_mp4",
     "in.mkv",
     "-c:v ffv1 -pix_fmt yuv444p12le @",
     "out.mp4",
     {},
     {"h264|High 4:4:4 Predictive|video|avc1|yuv444p10le|unknown|5"},
     ": written as 10-bit 4:4:4 (yuv444p10le), less than the source's 12-bit 4:4:4 "
     "(yuv444p12le): the encoder libx264 takes no closer format\n"},
    // RGB and palette sources become 4:2:0 H.264 in limited range, which players take.
    {"animated_gif_into_mp4",
     "in.gif",
     "@",
     "out.mp4",
     {},
     {"h264|High|video|avc1|yuv420p|unknown|5"},
     ""},
    {"animated_gif",
     "in.gif",
     "@",
     "out.gif",
     {},
     {"gif|unknown|video|[0][0][0][0]|bgra|unknown|5"},
     ""},
};

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// One line per stream: the values of kFields joined by "|".
std::vector<std::string> probeStreams(const std::string &path) {
  const std::string out = shell("ffprobe -v error -count_frames -show_entries " + kFields +
                                " -of compact=p=0:nk=1 '" + path + "'");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      lines.push_back(line);
  return lines;
}

// Many encoder processes: the tests of this file run in the plain build only (the sanitized
// build grades videos in the other video tests).
using clitest::sanitized;

TEST(VideoSources, GradeWithTheirDefaultEncoderAndDecodeBackCompletely) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the plain build";
  for (const auto &c : kSourceCases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(c.name);
    const std::string in = dir / c.input, out = dir / c.output;
    clitest::writeFile(in + ".srt", "1\n00:00:00,000 --> 00:00:00,400\nA line\n");
    shell("ffmpeg -v error -f lavfi -i " + std::string(kSource) + " " +
          replaceAll(c.make, "@", in));
    std::vector<std::string> args = {"render", in, out, "--set", "MASTER_POINT2_Y=200"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, *c.note ? "rgbcurves: " + out + c.note : std::string()) << r.err;
    EXPECT_EQ(probeStreams(out), c.streams);
  }
}

TEST(VideoSources, RotationIsKept) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the plain build";
  ScratchDirectory dir;
  shell("ffmpeg -v error -f lavfi -i " + std::string(kSource) + " -c:v libx264 '" +
        (dir / "plain.mp4") + "'");
  shell("ffmpeg -v error -i '" + (dir / "plain.mp4") + "' -c copy -metadata:s:v:0 rotate=90 '" +
        (dir / "phone.mp4") + "'");
  const auto r = runCli({"render", dir / "phone.mp4", dir / "out.mp4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rotation = [&](const std::string &path) {
    return shell("ffprobe -v error -select_streams v -show_entries stream_side_data=rotation -of "
                 "default=nw=1:nk=1 '" +
                 path + "'");
  };
  EXPECT_EQ(rotation(dir / "phone.mp4"), "90\n");
  EXPECT_EQ(rotation(dir / "out.mp4"), "90\n");
}

// The source's pixel shape and field order reach the graded file in every container that
// records them (QuickTime and Matroska keep the shape outside the bitstream, so their decoders
// do not report it); a container with no field order says so on one line.
TEST(VideoSources, PixelAspectAndFieldOrderAreKept) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the plain build";
  struct Case {
    const char *name;
    const char *input;
    const char *make; // ffmpeg arguments after the source, on 4:3 pixels; @ is the source's path
    const char *output;
    const char *shape; // ffprobe: sample aspect, display aspect, field order
    const char *note;
  };
  const Case cases[] = {
      {"prores_mov", "in.mov", "-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le @", "out.mov",
       "4:3|16:9|progressive", ""},
      {"prores_interlaced", "in.mov", "-vf setfield=tff -c:v prores_ks -flags +ildct+ilme -top 1 @",
       "out.mov", "4:3|16:9|tt", ""},
      {"vp9_webm", "in.webm", "-c:v libvpx-vp9 -deadline realtime @", "out.webm",
       "4:3|16:9|progressive", ""},
      {"h264_interlaced", "in.mp4", "-vf setfield=tff -c:v libx264 -flags +ildct+ilme -top 1 @",
       "out.mp4", "4:3|16:9|tt", ""},
      {"hevc_mp4", "in.mp4", "-c:v libx265 -x265-params log-level=error @", "out.mp4",
       "4:3|16:9|progressive", ""},
      {"interlaced_into_webm", "in.mp4",
       "-vf setfield=tff -c:v libx264 -flags +ildct+ilme -top 1 @", "out.webm", "4:3|16:9|unknown",
       ": records no field order: its top first fields play as progressive\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir(c.name);
    const std::string in = dir / c.input, out = dir / c.output;
    shell("ffmpeg -v error -f lavfi -i testsrc2=size=96x72:rate=10:duration=0.5,setsar=4/3 " +
          replaceAll(c.make, "@", in));
    const auto r = runCli({"render", in, out, "--set", "MASTER_POINT2_Y=200"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, *c.note ? "rgbcurves: " + out + c.note : std::string());
    EXPECT_EQ(shell("ffprobe -v error -select_streams v -show_entries "
                    "stream=sample_aspect_ratio,display_aspect_ratio,field_order -of "
                    "compact=p=0:nk=1 '" +
                    out + "'"),
              std::string(c.shape) + "\n");
  }
}

// --crf, --encoder-preset and --bitrate reach the encoder: a coarse quality or a low rate
// makes a smaller file than the visually lossless default; a setting the encoder lacks is
// refused by name.
TEST(VideoSources, EncoderSettingsReachTheEncoder) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the plain build";
  ScratchDirectory dir;
  const std::string in = dir / "in.mp4";
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=10:duration=1 -c:v libx264 '" + in +
        "'");
  const auto size = [&](const std::vector<std::string> &extra) {
    std::vector<std::string> args = {"render", in, dir / "out.mp4"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return clitest::readFile(dir / "out.mp4").size();
  };
  const size_t standard = size({});
  EXPECT_LT(size({"--crf", "45", "--encoder-preset", "ultrafast"}), standard / 2);
  EXPECT_LT(size({"--bitrate", "20k"}), standard / 2);
  const auto r = runCli({"render", in, dir / "out.mov", "--encoder", "prores_ks", "--crf", "20"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "rgbcurves: --crf: the encoder prores_ks has no such setting\n");
}

} // namespace
