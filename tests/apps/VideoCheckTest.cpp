// The check of a written video against what was written: a file that matches passes, and
// each kind of mismatch is an error that names what differs.
#include <gtest/gtest.h>

#include <stdexcept>

#include "apps/rgbcurves/video/VideoCheck.h"
#include "tests/apps/CliRunner.h"

namespace {

using rgbcurves::WrittenVideo;

// Five H.264 frames at 10 per second in Matroska's millisecond clock: 0, 100 ... 400 ms.
WrittenVideo asWritten() {
  WrittenVideo video;
  video.streams = {AV_CODEC_ID_H264};
  video.videoIndex = 0;
  video.frames = 5;
  video.duration = 400;
  video.timeBase = {1, 1000};
  return video;
}

struct Mismatch {
  const char *name;
  void (*change)(WrittenVideo &);
  const char *message;   // empty: the check passes
  const char *note = ""; // what a passing check says the file could not keep
};

const Mismatch kMismatches[] = {
    {"matches", [](WrittenVideo &) {}, ""},
    {"frame_count", [](WrittenVideo &v) { v.frames = 6; }, "holds 5 video frames, 6 were written"},
    {"stream_count", [](WrittenVideo &v) { v.streams.push_back(AV_CODEC_ID_AAC); },
     "holds 1 streams, 2 were written"},
    {"codec", [](WrittenVideo &v) { v.streams[0] = AV_CODEC_ID_HEVC; },
     "has h264 as stream 0, hevc was written"},
    {"duration", [](WrittenVideo &v) { v.duration = 900; }, "lasts 0.400000 s, 0.900000 s"},
    {"pixel_aspect",
     [](WrittenVideo &v) {
       v.sampleAspect = {4, 3};
     },
     "has pixels of aspect 1:1, 4:3 were written"},
    {"square_pixels_said_either_way",
     [](WrittenVideo &v) {
       v.sampleAspect = {1, 1};
     },
     ""},
    {"fields_the_file_plays_as_progressive", [](WrittenVideo &v) { v.fieldOrder = AV_FIELD_TT; },
     "", "records no field order: its top first fields play as progressive"},
};

TEST(VideoCheck, NamesWhatDiffers) {
  clitest::ScratchDirectory dir;
  const std::string path = dir / "five.mkv";
  clitest::shell("ffmpeg -v error -f lavfi -i testsrc2=size=32x24:rate=10:duration=0.5 -c:v "
                 "libx264 -g 2 '" +
                 path + "'");
  for (const auto &m : kMismatches) {
    SCOPED_TRACE(m.name);
    WrittenVideo expected = asWritten();
    m.change(expected);
    if (!*m.message) {
      std::vector<std::string> notes;
      EXPECT_NO_THROW(notes = rgbcurves::checkWrittenVideo(path, "out.mkv", expected));
      EXPECT_EQ(notes, *m.note ? std::vector<std::string>{m.note} : std::vector<std::string>{});
      continue;
    }
    try {
      rgbcurves::checkWrittenVideo(path, "out.mkv", expected);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("out.mkv: the written video ", 0), 0u) << message;
      EXPECT_NE(message.find(m.message), std::string::npos) << message;
    }
  }
}

// A file cut short loses its last frames: the count no longer matches, or they do not decode.
TEST(VideoCheck, RefusesATruncatedFile) {
  clitest::ScratchDirectory dir;
  const std::string path = dir / "five.mkv";
  clitest::shell("ffmpeg -v error -f lavfi -i testsrc2=size=32x24:rate=10:duration=0.5 -c:v "
                 "libx264 -g 2 '" +
                 path + "'");
  const std::string whole = clitest::readFile(path);
  clitest::writeFile(path, whole.substr(0, whole.size() * 3 / 4));
  EXPECT_THROW(rgbcurves::checkWrittenVideo(path, "out.mkv", asWritten()), std::runtime_error);
}

} // namespace
