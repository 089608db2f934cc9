// rgbcurves export-lut: the files as written (golden, byte for byte), applied by FFmpeg's
// lut1d, lut3d and haldclut filters and by OpenColorIO to a photograph, against rgbcurves
// render of the same look; and what a table cannot hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"
#include "tests/looks/LookTestFiles.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using testing::HasSubstr;

using looktest::kData;
using looktest::kPhoto;

// The agreement with other tools runs many processes and checks no memory use of ours that
// the other tests do not: left to the normal build.
using clitest::sanitized;

TEST(ExportLut, GoldenFilesByteForByte) {
  ScratchDirectory dir;
  struct Case {
    std::vector<std::string> arguments;
    const char *golden;
  };
  const Case cases[] = {
      {{"--size", "16"}, "small-1d.cube"},
      {{"--3d", "--size", "17", "--title", "Small \"look\""}, "small-3d.cube"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {"export-lut", kData + "/small.json", dir / c.golden};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    const auto r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(clitest::readFile(dir / c.golden), clitest::readFile(kData + "/" + c.golden));
  }
}

// Every lattice point of a 3D table, the qualifier look's included, is exactly what
// rgbcurves render makes of that colour in a float picture.
TEST(ExportLut, LatticePointsAreTheRendersValuesExactly) {
  ScratchDirectory dir;
  constexpr int kSize = 17;
  const auto exported = runCli({"export-lut", "deeper-sky", dir / "sky.cube", "--size", "17"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  clitest::FilePixels lattice{kSize, kSize * kSize, 3, OIIO::TypeDesc::FLOAT, {}};
  for (int b = 0; b < kSize; ++b)
    for (int g = 0; g < kSize; ++g)
      for (int r = 0; r < kSize; ++r)
        for (const int v : {r, g, b})
          lattice.values.push_back(float(v) / float(kSize - 1));
  clitest::writePicture(dir / "lattice.exr", lattice);
  const auto rendered =
      runCli({"render", dir / "lattice.exr", dir / "graded.exr", "--look", "deeper-sky"});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  const auto graded = clitest::readPicture(dir / "graded.exr").values;

  std::istringstream text(clitest::readFile(dir / "sky.cube"));
  std::string line;
  for (int header = 0; header < 4; ++header)
    std::getline(text, line);
  size_t i = 0, differing = 0;
  for (float value = 0; text >> value; ++i)
    differing += i < graded.size() && value == graded[i] ? 0 : 1;
  EXPECT_EQ(i, graded.size());
  EXPECT_EQ(differing, 0u);
}

// The photograph's 8-bit codes as exact floats (code / 255), in the planar G, B, R layout
// FFmpeg calls gbrpf32le: the filters then work in float with no conversion of their own.
std::string planarFloats(const clitest::FilePixels &photo) {
  const size_t count = size_t(photo.width) * size_t(photo.height);
  std::vector<float> planes(3 * count);
  const int order[3] = {1, 2, 0};
  for (size_t plane = 0; plane < 3; ++plane)
    for (size_t i = 0; i < count; ++i)
      planes[plane * count + i] =
          photo.values[i * size_t(photo.channels) + size_t(order[plane])] / 255.0f;
  return std::string(reinterpret_cast<const char *>(planes.data()), planes.size() * 4);
}

// The filter's float output rounded to 8-bit codes, interleaved R, G, B.
std::vector<float> codesOfPlanarFloats(const std::string &bytes, size_t count) {
  std::vector<float> planes(bytes.size() / 4);
  std::memcpy(planes.data(), bytes.data(), planes.size() * 4);
  EXPECT_EQ(planes.size(), 3 * count);
  std::vector<float> codes(3 * count);
  const int order[3] = {1, 2, 0};
  for (size_t plane = 0; plane < 3 && planes.size() == 3 * count; ++plane)
    for (size_t i = 0; i < count; ++i)
      codes[i * 3 + size_t(order[plane])] =
          std::round(std::clamp(planes[plane * count + i], 0.0f, 1.0f) * 255.0f);
  return codes;
}

struct Agreement {
  double exact = 0;     // share of values equal
  double withinOne = 0; // share within one code
  float largest = 0;    // largest difference in codes
};

Agreement compare(const std::vector<float> &a, const std::vector<float> &b) {
  Agreement result;
  EXPECT_EQ(a.size(), b.size());
  size_t exact = 0, withinOne = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const float d = std::abs(a[i] - b[i]);
    exact += d == 0 ? 1 : 0;
    withinOne += d <= 1 ? 1 : 0;
    result.largest = std::max(result.largest, d);
  }
  result.exact = double(exact) / double(a.size());
  result.withinOne = double(withinOne) / double(a.size());
  return result;
}

TEST(ExportLut, FfmpegFiltersAgreeWithTheRender) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the normal build";
  ScratchDirectory dir;
  const clitest::FilePixels photo = clitest::readPicture(kPhoto);
  ASSERT_EQ(photo.channels, 3);
  clitest::writeFile(dir / "photo.raw", planarFloats(photo));
  const size_t count = size_t(photo.width) * size_t(photo.height);
  const std::string size = std::to_string(photo.width) + "x" + std::to_string(photo.height);

  // The bounds are what these tables measure on this photograph: exact where the effect's
  // values sit on the lattice (a 1D table at 1024 entries, curves alone), and for the
  // qualifier look the cells that straddle the edge of its colour window, where a smooth
  // interpolation cannot follow the window's ramp.
  struct Case {
    const char *look;
    std::vector<std::string> exportArguments;
    const char *table;
    const char *filter; // [0] the photograph, [1] the Hald picture
    double exact;
    double withinOne;
    float largest;
  };
  const Case cases[] = {
      {"teal-orange", {}, "teal-orange.cube", "[0]lut1d=file=TABLE", 0.999, 1.0, 1},
      {"deeper-sky",
       {"--size", "65"},
       "deeper-sky.cube",
       "[0]lut3d=file=TABLE:interp=trilinear",
       0.99,
       0.999,
       3},
      {"lifted-shadows", {}, "lifted-shadows.png", "[0][1]haldclut", 0.98, 1.0, 1},
      {"deeper-sky", {}, "deeper-sky.png", "[0][1]haldclut=interp=trilinear", 0.99, 0.999, 4},
  };
  std::map<std::string, std::vector<float>> rendered; // by look
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.look) + " " + c.table);
    const std::string table = dir / c.table;
    std::vector<std::string> args = {"export-lut", c.look, table};
    args.insert(args.end(), c.exportArguments.begin(), c.exportArguments.end());
    const auto exported = runCli(args);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    if (!rendered.count(c.look)) {
      const auto render = runCli({"render", kPhoto, dir / "render.png", "--look", c.look});
      ASSERT_EQ(render.exitCode, 0) << render.err;
      rendered[c.look] = clitest::readPicture(dir / "render.png").values;
    }

    std::string filter = c.filter;
    if (const auto at = filter.find("TABLE"); at != std::string::npos)
      filter.replace(at, 5, table);
    const bool hald = std::strstr(c.filter, "haldclut") != nullptr;
    clitest::shell("ffmpeg -v error -y -f rawvideo -pix_fmt gbrpf32le -s " + size + " -i '" +
                   (dir / "photo.raw") + "' " + (hald ? "-i '" + table + "' " : "") +
                   "-filter_complex '" + filter + "' -f rawvideo -pix_fmt gbrpf32le '" +
                   (dir / "applied.raw") + "'");
    const Agreement agreement = compare(
        codesOfPlanarFloats(clitest::readFile(dir / "applied.raw"), count), rendered[c.look]);
    EXPECT_GE(agreement.exact, c.exact);
    EXPECT_GE(agreement.withinOne, c.withinOne);
    EXPECT_LE(agreement.largest, c.largest);
  }
}

// OpenColorIO, the colour library of OpenImageIO and of many grading tools, reads the files
// with its own parser and applies them to the photograph.
std::vector<float> applyWithOpenColorIo(const std::string &cube, const clitest::FilePixels &photo) {
  namespace OCIO = OCIO_NAMESPACE;
  const auto transform = OCIO::FileTransform::Create();
  transform->setSrc(cube.c_str());
  transform->setInterpolation(OCIO::INTERP_LINEAR);
  const auto processor = OCIO::Config::CreateRaw()->getProcessor(transform);
  const auto cpu = processor->getDefaultCPUProcessor();
  std::vector<float> codes(photo.values.size());
  for (size_t i = 0; i < photo.values.size(); i += 3) {
    float rgb[3] = {photo.values[i] / 255.0f, photo.values[i + 1] / 255.0f,
                    photo.values[i + 2] / 255.0f};
    cpu->applyRGB(rgb);
    for (size_t c = 0; c < 3; ++c)
      codes[i + c] = std::round(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f);
  }
  return codes;
}

TEST(ExportLut, OpenColorIoReadsTheCubeFiles) {
  if (sanitized())
    GTEST_SKIP() << "a heavy process test, run in the normal build";
  ScratchDirectory dir;
  const clitest::FilePixels photo = clitest::readPicture(kPhoto);
  const auto rendered = runCli({"render", kPhoto, dir / "render.png", "--look", "s-curve"});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
  const auto graded = clitest::readPicture(dir / "render.png").values;
  for (const std::vector<std::string> &kind :
       {std::vector<std::string>{}, std::vector<std::string>{"--3d", "--size", "65"}}) {
    SCOPED_TRACE(kind.empty() ? "1D" : "3D");
    std::vector<std::string> args = {"export-lut", "s-curve", dir / "s.cube"};
    args.insert(args.end(), kind.begin(), kind.end());
    ASSERT_EQ(runCli(args).exitCode, 0);
    const Agreement agreement = compare(applyWithOpenColorIo(dir / "s.cube", photo), graded);
    EXPECT_GE(agreement.exact, 0.98);
    EXPECT_LE(agreement.largest, 1);
  }
}

TEST(ExportLut, SaysWhatATableCannotHold) {
  ScratchDirectory dir;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char *message;
  };
  const Case cases[] = {
      {{"--set", "SHOW_MASK=on", "x.cube"}, 1, "a colour table cannot hold the mask view"},
      {{"--set", "VIEW_MODE=Luma", "x.cube"}, 1, "cannot hold the Luma view"},
      {{"--set", "SHOW_SPLIT_VIEW=on", "x.png"}, 1, "cannot hold a split view"},
      {{"deeper-sky", "--1d", "x.cube"}, 1, "a 1D table cannot hold this look: its qualifier"},
      {{"x.3dl"}, 1, "unknown table type \".3dl\""},
      {{"--size", "66", "--3d", "x.cube"}, 1, "a 3D table takes 17 to 65"},
      {{"deeper-sky", "--set", "SOFTEN=3", "--size", "17", "soft.cube"},
       0,
       "warning: " /* then the path */},
      // A 1D table by default names the option for tools that read only 3D ones.
      {{"warm-skin", "one.cube"},
       0,
       "a 1D table (1024 entries), which FFmpeg's lut1d and OpenColorIO read; for tools that "
       "read only 3D tables (darktable's LUT 3D module) give --3d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"export-lut"};
    for (const auto &a : c.arguments)
      args.push_back(a.find('.') != std::string::npos ? dir / a : a);
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
  }
  EXPECT_THAT(runCli({"export-lut", "deeper-sky", "--set", "SOFTEN=3", dir / "soft.cube"}).err,
              HasSubstr("the table leaves out Soften (3): it blurs the qualifier's mask"));
  // Only the refused outputs are missing: the warned and the noted ones were written.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"one.cube", "soft.cube"}));
}

} // namespace
