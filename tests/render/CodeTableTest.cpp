// The code tables against the plain rows, bit for bit: frames of "bgra" and "Bgra" holding
// every code in every channel (alpha too), under curves of several shapes and the uniform
// weights a qualifier can give, in the composite and the mask view, into another frame and in
// place.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/CurveCorrectorFilterRenderer.h"
#include "render/FramePlan.h"
#include "render/PresentCodes.h"
#include "simd/InstructionSet.h"
#include "tests/render/RenderFixtures.h"
#include "tests/support/SimdSwitch.h"

namespace {

using HXFilter::CurveCorrectorFilterRenderer;
using rendertest::CurvePoint;

// width x height pixels whose channel c at pixel i holds code (i·step[c] + c·7919) mod
// (codeMax + 1); the steps are odd, so each channel runs through every code once per
// codeMax + 1 pixels, and no two channels of a pixel follow each other.
template <typename Code>
std::vector<Code> everyCode(int32_t width, int32_t height, uint32_t codeMax) {
  constexpr uint32_t steps[4] = {1, 40503, 2654435761u, 97};
  std::vector<Code> pixels(4 * static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size() / 4; ++i)
    for (uint32_t c = 0; c < 4; ++c)
      pixels[4 * i + c] =
          static_cast<Code>((static_cast<uint32_t>(i) * steps[c] + c * 7919u) & codeMax);
  return pixels;
}

struct CurveShape {
  const char *name;
  std::vector<CurvePoint> master, red, green, blue;
  bool ascending; // every curve's points, so the chain may take the vector rows
};

const CurveShape kShapes[] = {
    {"identity",
     {{0, 0}, {255, 255}},
     {{0, 0}, {255, 255}},
     {{0, 0}, {255, 255}},
     {{0, 0}, {255, 255}},
     true},
    {"s curves",
     {{0, 0}, {64, 96}, {192, 160}, {255, 255}},
     {{0, 0}, {128, 150}, {255, 255}},
     {{0, 255}, {255, 0}},
     {{20, 40}, {200, 220}},
     true},
    // Beyond 0..255 (results are clamped by the conversion back), and points out of order.
    {"overshoot, unordered",
     {{0, 0}, {30, 250}, {60, 5}, {255, 255}},
     {{0, 0}, {100, 50}, {100, 200}, {255, 255}},
     {{10, 10}, {0, 0}, {255, 255}},
     {{50, 100}},
     false},
};

struct Weight {
  const char *name;
  int32_t invertMode;
  float edgeThinning;
};

// The qualifier tests nothing; the kernel gives every pixel 1, 0 (inverted mask) or a thinned
// and inverted fraction.
const Weight kWeights[] = {{"one", 1, 0.0f}, {"zero", 3, 0.0f}, {"thinned fraction", 3, 30.0f}};

struct Format {
  const char *name;
  PixelFormatCode code;
  int32_t width, height; // at least one pixel per code
};

const Format kFormats[] = {{"bgra", kPixelFormatBGRA_8, 67, 5},
                           {"Bgra", kPixelFormatBGRA_16, 257, 257}};

// The plain rows and every vector set.
std::vector<simd::Set> instructionSets() {
  std::vector<simd::Set> sets{simd::Set::Plain};
  sets.insert(sets.end(), std::begin(simd::kVectorSets), std::end(simd::kVectorSets));
  return sets;
}

template <typename Code> void checkFormat(const Format &format, uint32_t codeMax) {
  const std::vector<Code> source = everyCode<Code>(format.width, format.height, codeMax);
  const int32_t rowBytes = format.width * 4 * static_cast<int32_t>(sizeof(Code));
  rendertest::TestSettings settings;
  HXFilter::QualifierSettings &q = settings.record.qualifier;
  q.hueWholeCircle = 1;
  q.saturationStart = 0.0f, q.lumaStart = 0.0f; // no window: every test left out
  std::vector<float> workingRow(4 * static_cast<size_t>(format.width));
  CurveCorrectorFilterRenderer renderer;
  for (const CurveShape &shape : kShapes) {
    settings.setCurve(0, shape.master);
    settings.setCurve(1, shape.red);
    settings.setCurve(2, shape.green);
    settings.setCurve(3, shape.blue);
    for (const Weight &weight : kWeights) {
      q.invertMode = weight.invertMode;
      q.edgeThinning = weight.edgeThinning;
      for (int32_t viewMode : {HXFilter::ViewComposite, HXFilter::ViewMask}) {
        settings.record.viewMode = viewMode;
        const std::string name = std::string(format.name) + ", " + shape.name + ", weight " +
                                 weight.name + ", view " + std::to_string(viewMode);
        const HXFilter::FrameRegion region{source.data(), rowBytes,    format.code,  nullptr,
                                           rowBytes,      format.code, format.width, format.height};
        std::vector<Code> plain(source.size());
        rgbcurves_test::forcePlainPath(true);
        renderer.CorrectFrame(source.data(), rowBytes, format.code, plain.data(), rowBytes,
                              format.code, format.width, format.height, &settings.record);
        rgbcurves_test::forcePlainPath(false);
        // The table built through the plain rows and through each vector twin.
        for (simd::Set isa : instructionSets()) {
          if (!simd::processorHas(isa))
            continue;
          rgbcurves_test::capInstructionSet(isa);
          const std::string where = name + ", " + simd::nameOf(isa);
          HXFilter::FramePlan plan;
          ASSERT_TRUE(plan.prepare(region, settings.record, workingRow.data())) << where;
          ASSERT_EQ(plan.route(), HXFilter::FrameRoute::CodeTable) << where;
          EXPECT_EQ(plan.instructionSet(), shape.ascending ? isa : simd::Set::Plain) << where;
          std::vector<Code> tabled(source.size());
          renderer.CorrectFrame(source.data(), rowBytes, format.code, tabled.data(), rowBytes,
                                format.code, format.width, format.height, &settings.record);
          std::vector<Code> inPlace = source;
          renderer.CorrectFrame(inPlace.data(), rowBytes, format.code, inPlace.data(), rowBytes,
                                format.code, format.width, format.height, &settings.record);
          EXPECT_TRUE(tabled == plain) << where;
          EXPECT_TRUE(inPlace == plain) << where << ", in place";
        }
        rgbcurves_test::capInstructionSet(simd::kWidest);
      }
    }
  }
}

TEST(CodeTable, EveryCodeGivesThePlainRowsBits) {
  checkFormat<uint8_t>(kFormats[0], 255);
  checkFormat<uint16_t>(kFormats[1], 65535);
}

// A "Bgra" table built for the codes a region holds gives the bits of the table of every code
// and of the plain rows, through each set's chain; pixels outside the region, whose codes have
// no entry, are left alone.
TEST(CodeTable, ListedCodesGiveTheWholeTablesBits) {
  constexpr uint32_t kCodeMax = 65535;
  struct Case {
    const char *name;
    int32_t frameWidth, frameHeight;  // the buffer
    int32_t left, top, width, height; // the region rendered
    bool tenBit;                      // 10-bit levels widened, alpha opaque; else every code
    int32_t planEntries; // of the plan's table: -1 the region's codes, 0 no table (rows)
  };
  const Case cases[] = {
      {"10-bit content, odd width", 301, 229, 0, 0, 301, 229, true, -1},
      {"every code", 257, 257, 0, 0, 257, 257, false, 65536},
      {"one pixel", 1, 1, 0, 0, 1, 1, true, 0},
      {"region inside a larger frame", 333, 260, 13, 11, 303, 229, true, -1},
  };
  rendertest::TestSettings settings;
  HXFilter::QualifierSettings &q = settings.record.qualifier;
  q.saturationStart = 0.0f, q.lumaStart = 0.0f;
  CurveCorrectorFilterRenderer renderer;
  for (const Case &c : cases) {
    const int32_t rowBytes = c.frameWidth * 8;
    std::vector<uint16_t> frame = everyCode<uint16_t>(c.frameWidth, c.frameHeight, kCodeMax);
    const auto at = [&](int32_t x, int32_t y) {
      return 4 * (static_cast<size_t>(y) * c.frameWidth + x);
    };
    std::set<uint16_t> inside;
    for (int32_t y = c.top; y < c.top + c.height; ++y)
      for (int32_t x = c.left; x < c.left + c.width; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          uint16_t &code = frame[at(x, y) + ch];
          if (c.tenBit) // as the conversion widens: the 10 bits, then their top 6 again
            code = ch == 3 ? 65535 : static_cast<uint16_t>(code >> 6 << 6 | code >> 10);
          inside.insert(code);
        }
    // Outside the region, codes the region lacks.
    uint16_t absent = 0;
    for (int32_t y = 0; y < c.frameHeight; ++y)
      for (int32_t x = 0; x < c.frameWidth; ++x) {
        if (x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height)
          continue;
        for (int ch = 0; ch < 4; ++ch) {
          do
            ++absent;
          while (inside.count(absent) != 0);
          frame[at(x, y) + ch] = absent;
        }
      }
    const uint16_t *source = frame.data() + at(c.left, c.top);
    const auto render = [&](std::vector<uint16_t> &out) {
      out = frame;
      renderer.CorrectFrame(source, rowBytes, kPixelFormatBGRA_16, out.data() + at(c.left, c.top),
                            rowBytes, kPixelFormatBGRA_16, c.width, c.height, &settings.record);
    };
    HXFilter::PresentCodes16 present;
    ASSERT_TRUE(present.find(source, rowBytes, c.width, c.height, 65536)) << c.name;
    EXPECT_EQ(present.count(), static_cast<int32_t>(inside.size())) << c.name;
    EXPECT_EQ(std::set<uint16_t>(present.codes(), present.codes() + present.count()), inside)
        << c.name;
    const HXFilter::FrameRegion region{source,  rowBytes, kPixelFormatBGRA_16,
                                       nullptr, rowBytes, kPixelFormatBGRA_16,
                                       c.width, c.height};
    // A frame of every code gives the plans of the others their chain row.
    const std::vector<uint16_t> chainFrame = everyCode<uint16_t>(257, 257, kCodeMax);
    const HXFilter::FrameRegion chainRegion{chainFrame.data(),
                                            257 * 8,
                                            kPixelFormatBGRA_16,
                                            nullptr,
                                            257 * 8,
                                            kPixelFormatBGRA_16,
                                            257,
                                            257};
    std::vector<float> workingRow(4 * 512);
    for (const CurveShape &shape : kShapes) {
      settings.setCurve(0, shape.master);
      settings.setCurve(1, shape.red);
      settings.setCurve(2, shape.green);
      settings.setCurve(3, shape.blue);
      for (int32_t viewMode : {HXFilter::ViewComposite, HXFilter::ViewMask}) {
        settings.record.viewMode = viewMode;
        const std::string name =
            std::string(c.name) + ", " + shape.name + ", view " + std::to_string(viewMode);
        std::vector<uint16_t> plain;
        rgbcurves_test::forcePlainPath(true);
        render(plain);
        rgbcurves_test::forcePlainPath(false);
        for (simd::Set isa : instructionSets()) {
          if (!simd::processorHas(isa))
            continue;
          rgbcurves_test::capInstructionSet(isa);
          const std::string where = name + ", " + simd::nameOf(isa);
          std::vector<uint16_t> fast;
          render(fast);
          EXPECT_TRUE(fast == plain) << where;
          if (c.planEntries != 0) {
            HXFilter::FramePlan plan;
            ASSERT_TRUE(plan.prepare(region, settings.record, workingRow.data())) << where;
            ASSERT_EQ(plan.route(), HXFilter::FrameRoute::CodeTable) << where;
            EXPECT_EQ(plan.codeTable().entriesBuilt(),
                      c.planEntries < 0 ? present.count() : c.planEntries)
                << where;
          }
          HXFilter::FramePlan chainPlan;
          ASSERT_TRUE(chainPlan.prepare(chainRegion, settings.record, workingRow.data())) << where;
          ASSERT_EQ(chainPlan.route(), HXFilter::FrameRoute::CodeTable) << where;
          HXFilter::CodeTable whole, listed;
          ASSERT_TRUE(whole.build(kPixelFormatBGRA_16, chainPlan.correctRow(),
                                  chainPlan.correction(), workingRow.data(), 512, isa))
              << where;
          ASSERT_TRUE(listed.build(kPixelFormatBGRA_16, chainPlan.correctRow(),
                                   chainPlan.correction(), workingRow.data(), 512, isa,
                                   present.codes(), present.count()))
              << where;
          EXPECT_EQ(listed.entriesBuilt(), present.count()) << where;
          for (const HXFilter::CodeTable *table : {&whole, &listed}) {
            std::vector<uint16_t> tabled = frame;
            for (int32_t y = c.top; y < c.top + c.height; ++y)
              table->applyRow(frame.data() + at(c.left, y), tabled.data() + at(c.left, y), c.width);
            EXPECT_TRUE(tabled == plain) << where << (table == &whole ? ", whole" : ", listed");
          }
        }
        rgbcurves_test::capInstructionSet(simd::kWidest);
      }
    }
  }
}

// A region of more codes than a list may hold is given up on; so is one whose count passes the
// limit only at its end.
TEST(CodeTable, TooManyCodesAreNotListed) {
  const std::vector<uint16_t> frame = everyCode<uint16_t>(300, 300, 65535);
  HXFilter::PresentCodes16 present;
  EXPECT_FALSE(present.find(frame.data(), 300 * 8, 300, 300, HXFilter::codeListMost()));
  EXPECT_EQ(present.count(), 0);
  // 16 pixels of 4 codes each, all distinct: 64 codes against a limit of 63.
  EXPECT_FALSE(present.find(frame.data(), 300 * 8, 16, 1, 63));
  EXPECT_TRUE(present.find(frame.data(), 300 * 8, 16, 1, 64));
  EXPECT_EQ(present.count(), 64);
}

// Where the weight varies, the output is luma, the formats differ or the frame has fewer
// pixels than codes, the rows are converted and corrected as they come.
TEST(CodeTable, OnlyWhereEachChannelIsItsOwnFunction) {
  struct Case {
    const char *name;
    PixelFormatCode source, destination;
    int32_t width, height, viewMode;
    bool selectLuma;
    HXFilter::FrameRoute route;
  };
  const Case cases[] = {
      {"bgra composite", kPixelFormatBGRA_8, kPixelFormatBGRA_8, 16, 16, 1, false,
       HXFilter::FrameRoute::CodeTable},
      {"fewer pixels than codes", kPixelFormatBGRA_8, kPixelFormatBGRA_8, 15, 17, 1, false,
       HXFilter::FrameRoute::Rows},
      {"luma view", kPixelFormatBGRA_8, kPixelFormatBGRA_8, 16, 16, 2, false,
       HXFilter::FrameRoute::Rows},
      {"weight from the kernel", kPixelFormatBGRA_8, kPixelFormatBGRA_8, 16, 16, 1, true,
       HXFilter::FrameRoute::Rows},
      {"into float", kPixelFormatBGRA_8, kPixelFormatBGRA_Float, 16, 16, 1, false,
       HXFilter::FrameRoute::Rows},
      {"8-bit YUV", kPixelFormatVUYA601_8, kPixelFormatVUYA601_8, 16, 16, 1, false,
       HXFilter::FrameRoute::Rows},
      {"16-bit YUV", kPixelFormatVUYA601_16, kPixelFormatVUYA601_16, 256, 256, 1, false,
       HXFilter::FrameRoute::Rows},
  };
  std::vector<uint8_t> frame(256 * 256 * 8);
  std::vector<float> workingRow(4 * 256);
  for (const Case &c : cases) {
    rendertest::TestSettings settings;
    settings.record.viewMode = c.viewMode;
    if (c.selectLuma)
      settings.selectLuma(0.2f, 0.8f);
    const HXFilter::FrameRegion region{frame.data(), c.width * 16,  c.source, frame.data(),
                                       c.width * 16, c.destination, c.width,  c.height};
    HXFilter::FramePlan plan;
    ASSERT_TRUE(plan.prepare(region, settings.record, workingRow.data())) << c.name;
    EXPECT_EQ(plan.route(), c.route) << c.name;
    rgbcurves_test::forcePlainPath(true);
    HXFilter::FramePlan plain;
    ASSERT_TRUE(plain.prepare(region, settings.record, workingRow.data())) << c.name;
    EXPECT_EQ(plain.route(), HXFilter::FrameRoute::Rows) << c.name << ", plain rows forced";
    rgbcurves_test::forcePlainPath(false);
  }
}

} // namespace
