// rgbcurves render on still images: what it writes equals the same pixels rendered through
// the host kit in process, in every depth, with and without alpha, and in any of the eight
// formats; the identity look gives the input back.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::FilePixels;
using clitest::runCli;
using clitest::ScratchDirectory;

constexpr const char *kLook = R"({
  "curves": {
    "master": [[0, 0], [70, 90], [190, 200], [255, 255]],
    "red": [[0, 10], [128, 150], [255, 250]],
    "blue": [[20, 0], [255, 235]]
  },
  "qualifier": {
    "hue": { "offset": 0, "startThreshold": 5, "startSoftness": 10, "endThreshold": 60,
             "endSoftness": 10 },
    "soften": 3
  }
})";

struct ImageCase {
  const char *name;
  const char *extension;
  OIIO::TypeDesc type;
  int channels;
  float pixelAspect;
};

std::ostream &operator<<(std::ostream &out, const ImageCase &c) {
  return out << c.name;
}

const ImageCase kImageCases[] = {
    {"png8_rgb", ".png", OIIO::TypeDesc::UINT8, 3, 1},
    {"png8_rgba", ".png", OIIO::TypeDesc::UINT8, 4, 1},
    {"png16_rgba", ".png", OIIO::TypeDesc::UINT16, 4, 1},
    {"png16_grey", ".png", OIIO::TypeDesc::UINT16, 1, 1},
    {"tif16_rgb", ".tif", OIIO::TypeDesc::UINT16, 3, 1},
    // Float: "BGra" rows straight to the effect, compared bit for bit; the file's pixel
    // aspect reaches the soften radius.
    {"exr_float_rgba", ".exr", OIIO::TypeDesc::FLOAT, 4, 2},
    {"exr_float_rgb", ".exr", OIIO::TypeDesc::FLOAT, 3, 1},
};

// Exact, also for floats: the bits must match.
void expectSamePixels(const FilePixels &actual, const FilePixels &expected) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  ASSERT_EQ(actual.channels, expected.channels);
  ASSERT_EQ(actual.type, expected.type);
  ASSERT_EQ(actual.values.size(), expected.values.size());
  size_t differences = 0, first = 0;
  for (size_t i = 0; i < actual.values.size(); ++i)
    if (std::memcmp(&actual.values[i], &expected.values[i], sizeof(float)) != 0 &&
        differences++ == 0)
      first = i;
  EXPECT_EQ(differences, 0u) << "first at value " << first << ": " << actual.values[first]
                             << " instead of " << expected.values[first];
}

class ImageRender : public testing::TestWithParam<ImageCase> {
protected:
  ScratchDirectory dir;
  std::string input() const { return dir / (std::string("in") + GetParam().extension); }
  std::string output() const { return dir / (std::string("out") + GetParam().extension); }
  FilePixels writeInput() {
    const auto &c = GetParam();
    const FilePixels pixels = clitest::makePattern(37, 23, c.channels, c.type, 7);
    clitest::writePicture(input(), pixels, c.pixelAspect);
    return pixels;
  }
};

TEST_P(ImageRender, EqualsTheInProcessRender) {
  const FilePixels pixels = writeInput();
  clitest::writeFile(dir / "look.json", kLook);
  const auto r = runCli({"render", input(), output(), "--preset", dir / "look.json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const float aspect = GetParam().pixelAspect;
  expectSamePixels(
      clitest::readPicture(output()),
      clitest::renderInProcess(pixels, {dir / "look.json"}, {}, 0, {int32_t(aspect), 1}));
  // The temporary file was renamed into place: nothing else is left.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"in" + std::string(GetParam().extension), "look.json",
                                      "out" + std::string(GetParam().extension)}));
}

TEST_P(ImageRender, IdentityLookGivesTheInputBack) {
  FilePixels pixels = writeInput();
  const auto r = runCli({"render", input(), output()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  FilePixels result = clitest::readPicture(output());
  if (pixels.channels == 1) { // grey comes back as RGB
    FilePixels rgb = pixels;
    rgb.channels = 3;
    rgb.values.clear();
    for (float v : pixels.values)
      rgb.values.insert(rgb.values.end(), {v, v, v});
    pixels = rgb;
  }
  if (pixels.type != OIIO::TypeDesc::FLOAT) {
    expectSamePixels(result, pixels);
    return;
  }
  // Floats: the identity spline is exact only up to the rounding of its arithmetic.
  ASSERT_EQ(result.values.size(), pixels.values.size());
  for (size_t i = 0; i < pixels.values.size(); ++i)
    ASSERT_NEAR(result.values[i], pixels.values[i], 1e-6f * (1 + std::abs(pixels.values[i])))
        << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, ImageRender, testing::ValuesIn(kImageCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --format hands the effect the frames in any of the eight formats, case-sensitively.
TEST(FormatChoice, EqualsTheInProcessRenderInThatFormat) {
  ScratchDirectory dir;
  const FilePixels pixels = clitest::makePattern(29, 17, 4, OIIO::TypeDesc::UINT16, 3);
  clitest::writePicture(dir / "in.png", pixels);
  clitest::writeFile(dir / "look.json", kLook);
  for (const char *format : {"BGra", "VUya", "vUYa", "Bgra", "Vuya", "bgra", "vuya", "VUYA"}) {
    SCOPED_TRACE(format);
    const std::string out = dir / (std::string("out-") + format + ".png");
    const auto r =
        runCli({"render", dir / "in.png", out, "--preset", dir / "look.json", "--format", format});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSamePixels(
        clitest::readPicture(out),
        clitest::renderInProcess(pixels, {dir / "look.json"}, {}, hostkit::formatCode(format)));
  }
}

// A picture rendered into another file type keeps its pixels: PNG's metadata (its colour
// space) once made the TIFF writer leave out the image's size.
TEST(FileTypes, ARenderIntoAnotherTypeKeepsThePixels) {
  ScratchDirectory dir;
  clitest::writeFile(dir / "look.json", kLook);
  for (const OIIO::TypeDesc type : {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16}) {
    SCOPED_TRACE(type.c_str());
    const FilePixels pixels = clitest::makePattern(31, 19, 3, type, 5);
    clitest::writePicture(dir / "in.png", pixels);
    const FilePixels expected = clitest::renderInProcess(pixels, {dir / "look.json"}, {});
    for (const char *extension : {".tif", ".png"}) {
      SCOPED_TRACE(extension);
      const std::string out = dir / (std::string("out") + extension);
      const auto r = runCli({"render", dir / "in.png", out, "--preset", dir / "look.json"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      expectSamePixels(clitest::readPicture(out), expected);
    }
  }
}

// A picture that says it is turned (Exif orientation 6, a phone held upright) shows the same way
// after a render: the orientation is kept where the format holds one (PNG's eXIf chunk among
// them), and elsewhere the pixels are turned as a viewer would show them, which render says.
TEST(FileTypes, OrientationIsKeptOrThePixelsTurned) {
  ScratchDirectory dir;
  clitest::writeFile(dir / "look.json", kLook);
  const FilePixels pixels = clitest::makePattern(31, 19, 3, OIIO::TypeDesc::UINT8, 6);
  clitest::writePicture(dir / "in.tif", pixels, 1.0f, 6);
  const FilePixels graded = clitest::renderInProcess(pixels, {dir / "look.json"}, {});
  // Orientation 6 is shown turned a quarter clockwise: shown pixel (x, y) is stored pixel
  // (y, height - 1 - x).
  FilePixels turned = graded;
  turned.width = graded.height, turned.height = graded.width;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x)
      for (int c = 0; c < 3; ++c)
        turned.values[(std::size_t(y) * turned.width + x) * 3 + c] =
            graded.values[(std::size_t(graded.height - 1 - x) * graded.width + y) * 3 + c];
  struct Case {
    const char *extension;
    int orientation;  // read back
    const char *note; // on stderr after the output's name, or empty
  };
  const Case cases[] = {
      {".png", 6, ""},
      {".tif", 6, ""},
      {".bmp", 1, ": turned the picture upright: the bmp format keeps no orientation\n"},
      {".ppm", 1, ": turned the picture upright: the pnm format keeps no orientation\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string out = dir / (std::string("out") + c.extension);
    const auto r = runCli({"render", dir / "in.tif", out, "--preset", dir / "look.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, *c.note ? "rgbcurves: " + out + c.note : std::string());
    auto input = OIIO::ImageInput::open(out);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->spec().get_int_attribute("Orientation", 1), c.orientation);
    expectSamePixels(clitest::readPicture(out), c.orientation == 6 ? graded : turned);
  }
}

// A camera's maker note that this image library decodes wrongly (a Canon note's
// ThumbnailImageValidArea, four 16-bit values read as four 32-bit ones, half from memory past
// them) is left out whole: the other metadata stays, two renders are byte-identical, and
// --verbose says what was left out.
TEST(FileTypes, MakerNoteThatCannotBeWrittenFaithfullyIsLeftOut) {
  ScratchDirectory dir;
  OIIO::ImageSpec spec(32, 16, 3, OIIO::TypeDesc::UINT8);
  spec.attribute("Make", "Canon");
  spec.attribute("Model", "Canon EOS 5D");
  const uint16_t area[4] = {0, 159, 7, 112};
  spec.attribute("Canon:ThumbnailImageValidArea", OIIO::TypeDesc(OIIO::TypeDesc::UINT16, 4), area);
  spec.attribute("Canon:OwnerName", "someone");
  const std::vector<uint8_t> grey(32 * 16 * 3, 128);
  const std::string in = dir / "photo.jpg";
  auto out = OIIO::ImageOutput::create(in);
  ASSERT_TRUE(out && out->open(in, spec) && out->write_image(OIIO::TypeDesc::UINT8, grey.data()) &&
              out->close());

  const auto first = runCli({"render", in, dir / "first.jpg", "--verbose"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "rgbcurves: " + (dir / "first.jpg") +
                           ": left out the Canon maker note (2 fields), which cannot be written "
                           "faithfully\n");
  const auto second = runCli({"render", in, dir / "second.jpg"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(clitest::readFile(dir / "first.jpg"), clitest::readFile(dir / "second.jpg"));
  auto written = OIIO::ImageInput::open(dir / "first.jpg");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->spec().get_string_attribute("Model"), "Canon EOS 5D");
  for (const OIIO::ParamValue &p : written->spec().extra_attribs)
    EXPECT_NE(p.name().string().rfind("Canon:", 0), 0u) << p.name();
}

// --quality sets JPEG's compression: a low quality makes a smaller file than the default.
TEST(JpegQuality, ChoosesTheCompression) {
  ScratchDirectory dir;
  clitest::writePicture(dir / "in.png", clitest::makePattern(64, 48, 3, OIIO::TypeDesc::UINT8, 4));
  ASSERT_EQ(runCli({"render", dir / "in.png", dir / "default.jpg"}).exitCode, 0);
  ASSERT_EQ(runCli({"render", dir / "in.png", dir / "low.jpg", "--quality", "20"}).exitCode, 0);
  EXPECT_LT(clitest::readFile(dir / "low.jpg").size(),
            clitest::readFile(dir / "default.jpg").size() / 2);
}

} // namespace
