// Every refusal of rgbcurves: exit 1 (2 for a command line it cannot take), one line on stderr that
// says what was wrong, and no file left behind (neither the output nor a temporary one); an output
// that existed before stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::ScratchDirectory;

// One row of the table: the command line and environment of a run, and what its refusal must look
// like. It is an aggregate, so a row that leaves out exitCode gets 1.
struct Refusal {
  const char *name;
  std::vector<std::string> args;        // "@" stands for the scratch directory
  std::vector<std::string> environment; // likewise
  // Matched as a substring of stderr, so a row can begin at the bare file name and leave out the
  // scratch directory in front of it.
  const char *message;
  int exitCode = 1; // 2 for a command line that cannot be taken
};

// A curve file made of big-endian 16-bit numbers: 4, 1, the point count 17, then 17 pairs, 6 + 17
// * 4 = 74 bytes in all. The count agrees with the points that follow, so only the limit of 16
// points is broken.
const std::string kSeventeenPointCurve = [] {
  // The braces keep the zero bytes; a plain string literal would end at the first of them.
  std::string bytes = {0, 4, 0, 1, 0, 17};
  // The values climb from 0 to 16 * 15 = 240, so each fits the low byte and the high byte stays 0.
  for (int i = 0; i < 17; ++i)
    bytes += {0, char(i * 15), 0, char(i * 15)};
  return bytes;
}();

// Rows do not depend on each other, since the test writes the fixture files again before each run.
// A row that needs a new file needs it added to the loop of the test as well.
const Refusal kRefusals[] = {
    {"bad_json",
     {"render", "@/in.png", "@/out.png", "--preset", "@/bad.json"},
     {},
     "bad.json: not valid JSON: parse error at line 1"},
    {"unknown_key",
     {"render", "@/in.png", "@/out.png", "--preset", "@/unknown.json"},
     {},
     "unknown.json: \"qualifier.sofen\": unknown key"},
    {"out_of_range_in_preset",
     {"render", "@/in.png", "@/out.png", "--preset", "@/range.json"},
     {},
     "SPLIT_VIEW_PERCENT = 150 is out of range: expected 0 to 100"},
    {"out_of_range_set",
     {"render", "@/in.png", "@/out.png", "--set", "EDGE_THINNING=-101"},
     {},
     "--set EDGE_THINNING = -101 is out of range: expected -100 to 100"},
    {"popup_out_of_range",
     {"render", "@/in.png", "@/out.png", "--set", "INVERT=4"},
     {},
     "INVERT = 4 is out of range: expected \"None\", \"Invert Limit Color\", \"Invert Mask\""},
    {"unknown_parameter",
     {"render", "@/in.png", "@/out.png", "--set", "CURVINESS=3"},
     {},
     "unknown parameter \"CURVINESS\""},
    {"unknown_identifier",
     {"render", "@/in.png", "@/out.png", "--set", "166=3"},
     {},
     "unknown parameter identifier 166"},
    {"set_without_value",
     {"render", "@/in.png", "@/out.png", "--set", "SOFTEN"},
     {},
     "\"SOFTEN\": expected NAME=VALUE or NAME:VALUE"},
    {"missing_input", {"render", "@/missing.png", "@/out.png"}, {}, "missing.png: no such file"},
    // Read more than once (probes, then the reader): refused before any read.
    {"fifo_input",
     {"render", "@/pipe.png", "@/out.png"},
     {},
     "pipe.png: is a pipe, socket or character device, not a file"},
    {"device_input",
     {"render", "/dev/zero", "@/out.png"},
     {},
     "/dev/zero: is a pipe, socket or character device, not a file"},
    {"missing_preset",
     {"render", "@/in.png", "@/out.png", "--preset", "@/missing.json"},
     {},
     "missing.json: cannot open the preset file: No such file or directory"},
    {"corrupt_image",
     {"render", "@/corrupt.png", "@/out.png"},
     {},
     "corrupt.png: cannot read the image"},
    // Named as a picture, a file is read as one, whatever the output: its fault is said.
    {"text_named_as_a_picture",
     {"render", "@/text.png", "@/out.png"},
     {},
     "text.png: cannot read the image"},
    {"text_named_as_a_picture_into_a_video",
     {"render", "@/text.png", "@/out.mp4"},
     {},
     "text.png: cannot read the image"},
    {"corrupt_curve_file",
     {"render", "@/in.png", "@/out.png", "--preset", "@/corrupt.acv"},
     {},
     "corrupt.acv: not a valid .acv curve file"},
    {"curve_file_over_16_points",
     {"render", "@/in.png", "@/out.png", "--preset", "@/17.acv"},
     {},
     "17.acv: the master curve has 17 points: at most 16 are allowed"},
    {"corrupt_video",
     {"render", "@/corrupt.mkv", "@/out.mkv"},
     {},
     "corrupt.mkv: cannot read the video"},
    {"output_is_input", {"render", "@/in.png", "@/in.png"}, {}, "the output is the input itself"},
    {"output_is_input_spelt_otherwise",
     {"render", "@/in.png", "@/./sub/../in.png"},
     {},
     "the output is the input itself"},
    {"output_directory_missing", {"render", "@/in.png", "@/nowhere/out.png"}, {}, "does not exist"},
    {"image_into_video", {"render", "@/in.png", "@/out.mp4"}, {}, "an image grades into an image"},
    {"unknown_format", {"render", "@/in.png", "@/out.png", "--format", "BGRA"}, {}, "--format", 2},
    {"unknown_command",
     {"rendr", "@/in.png", "@/out.png"},
     {},
     "unknown command 'rendr': did you mean 'render'? expected one of info",
     2},
    {"help_for_an_unknown_command", {"help", "plott"}, {}, "did you mean 'plot'?", 2},
    {"unknown_encoder",
     {"render", "@/in.mkv", "@/out.mkv", "--encoder", "nonesuch"},
     {},
     "unknown video encoder \"nonesuch\""},
    {"unknown_image_type",
     {"render", "@/in.png", "@/out.unknownext"},
     {},
     "out.unknownext: no image type goes by the extension \".unknownext\""},
    {"effect_option_missing", {"info", "--effect", "@/none.so"}, {}, "none.so"},
    {"effect_variable_missing", {"params"}, {"RGBCURVES_EFFECT=@/none.so"}, "none.so"},
    {"plot_over_its_image",
     {"plot", "--image", "@/in.png", "-o", "@/in.png"},
     {},
     "the output is the input itself"},
    {"unknown_command", {"grade", "@/in.png"}, {}, "rgbcurves", 2},
    {"misspelt_option",
     {"render", "@/in.png", "@/out.png", "--thread", "2"},
     {},
     "rgbcurves render: unknown option '--thread': did you mean '--threads'? (see rgbcurves "
     "render --help)",
     2},
    {"misspelt_top_level_option", {"--verison"}, {}, "did you mean '--version'?", 2},
    {"input_is_a_directory",
     {"render", "@/sub", "@/out.png"},
     {},
     "sub: is a directory, expected an image or a video"},
    {"audio_only", {"render", "@/tone.wav", "@/out.mkv"}, {}, "tone.wav: holds audio only"},
    {"effect_missing_says_how_to_name_it",
     {"info", "--effect", "@/none.so"},
     {},
     "(give the effect with --effect PATH or RGBCURVES_EFFECT=PATH)"},
    {"truncated_png", {"render", "@/cut.png", "@/out.png"}, {}, "cut.png: cannot read the image"},
    {"quality_for_no_jpeg",
     {"render", "@/in.png", "@/out.png", "--quality", "80"},
     {},
     "--quality applies to JPEG output"},
    {"range_on_a_picture",
     {"render", "@/in.png", "@/out.png", "--from", "1"},
     {},
     "--from and --to apply to videos"},
    {"range_backwards",
     {"render", "@/in.mkv", "@/out.mkv", "--from", "0:02", "--to", "1.5"},
     {},
     "--to 1.5 must come after --from 0:02"},
    {"range_unreadable",
     {"render", "@/in.mkv", "@/out.mkv", "--from", "1:75"},
     {},
     "--from 1:75: expected seconds (75.5) or a time (1:15.5 or 0:01:15.5)"},
    {"max_pixels_not_whole",
     {"render", "@/in.png", "@/out.png", "--max-pixels", "1e7"},
     {},
     "--max-pixels: 1e7: expected a whole number of pixels",
     2},
    {"max_pixels_past_the_largest",
     {"render", "@/in.png", "@/out.png", "--max-pixels", "99999999999999999999"},
     {},
     "--max-pixels: 99999999999999999999 is more than the largest count, 9223372036854775807",
     2},
    {"bitrate_unreadable",
     {"render", "@/in.mkv", "@/out.mkv", "--bitrate", "fast"},
     {},
     "--bitrate fast: expected bits per second"},
};

// A second of silence as 16-bit PCM in a WAV file: a file with sound and no picture.
std::string silentWav() {
  // Takes the low bytes of value, least significant first, as WAV stores its numbers: le(16000, 4)
  // gives 80 3E 00 00 in hex. bytes may be 4 at most, or the shift would reach the width of
  // uint32_t.
  const auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += char((value >> (8 * i)) & 0xff);
    return out;
  };
  const uint32_t rate = 8000, data = rate * 2;
  // The RIFF size counts what comes after it: 4 for "WAVE", 8 + 16 for the format chunk, 8 for the
  // header of the data chunk and the 16000 data bytes, 16036 together. A change of rate or sample
  // width has to reach the byte rate and block size too.
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
         le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// Works on copies, so the table keeps its "@" for other rows.
std::vector<std::string> expand(const std::vector<std::string> &items, const std::string &dir) {
  std::vector<std::string> out;
  for (std::string item : items) {
    // Looks through the whole item and not just its front: "RGBCURVES_EFFECT=@/none.so" gets the
    // directory after the equals sign.
    for (auto at = item.find('@'); at != std::string::npos; at = item.find('@', at + 1))
      item.replace(at, 1, dir);
    out.push_back(item);
  }
  return out;
}

// One test over the whole table: each case is one run of the program, and the test binary
// is not started again for every case.
TEST(Refusals, ExitNonZeroWithOneLineAndLeaveNoFile) {
  for (const auto &c : kRefusals) {
    // All rows share one test, so this label is what tells which row a failure belongs to.
    SCOPED_TRACE(c.name);
    // libpng's error exit inside OpenImageIO leaks the message it built (a library's leak,
    // which the leak checker of the sanitized build would report as this program's).
    if (std::getenv("RGBCURVES_SANITIZED") && std::string(c.name) == "truncated_png")
      continue;
    ScratchDirectory dir(c.name);
    // Serves two rows: as an input that is a directory, and in "@/./sub/../in.png", which leads
    // back to in.png only if sub exists.
    std::filesystem::create_directories(dir.path() / "sub");
    // A sound picture, so that rows which read it can fail only for the reason they name.
    clitest::writePicture(dir / "in.png", clitest::makePattern(8, 6, 3, OIIO::TypeDesc::UINT8, 1));
    clitest::writeFile(dir / "bad.json", R"({"output": "Luma",})");
    clitest::writeFile(dir / "unknown.json", R"({"qualifier": {"sofen": 3}})");
    clitest::writeFile(dir / "range.json", R"({"splitView": {"percent": 150}})");
    // Begins with the eight bytes of the PNG signature, so the fault lies in what follows, unlike
    // text.png, which is no PNG from its first byte.
    clitest::writeFile(dir / "corrupt.png", "\x89PNG\r\n\x1a\n this is not an image");
    clitest::writeFile(dir / "text.png", "a note, not a picture\n");
    // The length is given because the bytes start with a zero, where a C string would end. The
    // file announces 3 points, 12 bytes, and stops after one.
    clitest::writeFile(dir / "corrupt.acv", std::string("\0\4\0\1\0\3\0", 7));
    clitest::writeFile(dir / "17.acv", kSeventeenPointCurve);
    clitest::writeFile(dir / "corrupt.mkv", std::string(600, 'x'));
    // No video either: rows that use in.mkv expect a complaint about an option, so that has to
    // come before the complaint that the video cannot be read.
    clitest::writeFile(dir / "in.mkv", clitest::readFile(dir / "corrupt.mkv"));
    clitest::writeFile(dir / "tone.wav", silentWav());
    const std::string png = clitest::readFile(dir / "in.png");
    // The front half still starts as a real PNG, so the fault shows only once the reader gets
    // further in.
    clitest::writeFile(dir / "cut.png", png.substr(0, png.size() / 2));
    // No one opens the writing end, so a blocking open for reading would hang the run instead of
    // failing it. An assertion here ends the test for the remaining rows too.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    // An output that exists already must survive a failed run untouched.
    clitest::writeFile(dir / "out.png", "previous output");
    // Taken after the last fixture is written, or the fixtures themselves would count as files
    // left behind.
    const auto before = dir.entries();

    const auto r = clitest::runCli(expand(c.args, dir.path().string()),
                                   expand(c.environment, dir.path().string()));
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one newline: a message that lacks its line end fails just as one of two lines does.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A refusal must not print help or partial results to stdout.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.entries(), before);
    EXPECT_EQ(clitest::readFile(dir / "out.png"), "previous output");
  }
}

} // namespace
