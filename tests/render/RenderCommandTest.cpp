// The render command called directly, with a minimal host that hands it whatever frames a
// test likes: frames of different sizes, negative sizes and missing records, which a careful
// host would refuse before they reached the effect.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/EffectCommands.h"
#include "imaging/ImageConversion.h"
#include "interface/HostInterface.h"
#include "params/ParameterIndex.h"
#include "render/RenderCommand.h"
#include "tests/render/RenderFixtures.h"
#include "tests/support/SimdSwitch.h"

namespace {

using namespace HXFilter;

constexpr uint8_t kSentinel = 0xCD;

// Every rectangle the command asks the host to copy, and the copy itself (clipped to both
// frames, so a wrong rectangle shows as a recorded value, not as a crash of the host).
std::vector<HostRect> copiedRects;

int32_t copyRegion(void *, const ImageBuffer *source, ImageBuffer *destination,
                   const HostRect *from, const HostRect *) {
  copiedRects.push_back(*from);
  const int32_t bpp = HX_BytesPerPixel(source->hostFormat);
  const int32_t right = std::min({from->right, source->width, destination->width});
  const int32_t bottom = std::min({from->bottom, source->height, destination->height});
  for (int32_t y = std::max(from->top, 0); y < bottom; ++y)
    for (int32_t x = std::max(from->left, 0); x < right; ++x)
      std::memcpy(static_cast<uint8_t *>(destination->pixels) + y * destination->rowBytes + x * bpp,
                  static_cast<const uint8_t *>(source->pixels) + y * source->rowBytes + x * bpp,
                  bpp);
  return 0;
}

void writeMessage(char *field, size_t capacity, const char *text) {
  std::snprintf(field, capacity, "%s", text);
}

int32_t getPixelFormat(const ImageBuffer *buffer, PixelFormatCode *code) {
  *code = buffer->hostFormat;
  return 0;
}

const PixelFormatSuite kPixelFormats{nullptr, nullptr, getPixelFormat};

int32_t acquireSuite(const char *, int32_t, const void **table) {
  *table = &kPixelFormats;
  return 0;
}

int32_t releaseSuite(const char *, int32_t) {
  return 0;
}

const HostSuiteServices kSuites{acquireSuite, releaseSuite};

HostCallbacks callbacks() {
  HostCallbacks c{};
  c.CopyRegion = copyRegion;
  c.WriteMessage = writeMessage;
  c.CopyText = writeMessage;
  return c;
}

// A "bgra" frame in a buffer of exactly its size.
struct Frame8 {
  Frame8(int32_t w, int32_t h)
      : bytes(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 4, kSentinel),
        buffer{bytes.data(), std::max(w, 0) * 4, w, h, kPixelFormatBGRA_8} {}
  bool written(int32_t x, int32_t y) const {
    const uint8_t *p = &bytes[(static_cast<size_t>(y) * buffer.width + x) * 4];
    return !std::all_of(p, p + 4, [](uint8_t b) { return b == kSentinel; });
  }
  std::vector<uint8_t> bytes;
  ImageBuffer buffer;
};

class RenderCommand : public ::testing::Test {
protected:
  RenderCommand() : host(callbacks()) {
    input.callbacks = &host;
    input.suites = &kSuites;
    input.horizontalScale = input.verticalScale = input.pixelAspect = HostRatio{1, 1};
    copiedRects.clear();
  }
  int32_t render(Frame8 &source, Frame8 &destination) {
    for (uint8_t &b : source.bytes)
      b = 100;
    parameters.list()[INPUT_FRAME]->u.frame = source.buffer;
    return RenderFrameCommand(&input, &output, parameters.list(), &destination.buffer);
  }
  HostCallbacks host;
  HostInput input{};
  HostOutput output{};
  rendertest::Parameters parameters;
};

struct SizeCase {
  int32_t inputWidth, inputHeight, outputWidth, outputHeight;
  bool split; // vertical at 50
  HostRect copied;
};

// Only what both frames hold is read or written, split or not; the sanitizer build watches
// the edges of these exactly-sized buffers.
TEST_F(RenderCommand, FramesOfDifferentSizes) {
  const SizeCase cases[] = {
      {32, 16, 8, 4, false, {}},         {32, 16, 8, 4, true, {8, 0, 8, 4}},
      {8, 4, 32, 16, false, {}},         {8, 4, 32, 16, true, {4, 0, 8, 4}},
      {20, 3, 6, 9, true, {6, 0, 6, 3}},
  };
  parameters.popup(SPLIT_VIEW_LAYOUT) = 2;
  for (const SizeCase &c : cases) {
    copiedRects.clear();
    parameters.checkbox(SHOW_SPLIT_VIEW) = c.split ? 1 : 0;
    Frame8 source(c.inputWidth, c.inputHeight), destination(c.outputWidth, c.outputHeight);
    ASSERT_EQ(render(source, destination), 0);
    for (int32_t y = 0; y < c.outputHeight; ++y)
      for (int32_t x = 0; x < c.outputWidth; ++x) {
        const bool inside = x < c.inputWidth && y < c.inputHeight;
        ASSERT_EQ(destination.written(x, y), inside)
            << c.inputWidth << "x" << c.inputHeight << " into " << c.outputWidth << "x"
            << c.outputHeight << " at " << x << "," << y;
      }
    ASSERT_EQ(copiedRects.size(), c.split ? 1u : 0u);
    if (c.split) {
      EXPECT_EQ(copiedRects[0].left, c.copied.left);
      EXPECT_EQ(copiedRects[0].top, c.copied.top);
      EXPECT_EQ(copiedRects[0].right, c.copied.right);
      EXPECT_EQ(copiedRects[0].bottom, c.copied.bottom);
    }
  }
}

TEST_F(RenderCommand, NegativeSizesAreNothingToDo) {
  parameters.checkbox(SHOW_SPLIT_VIEW) = 1;
  for (auto [w, h] : {std::pair{-8, 4}, std::pair{8, -4}, std::pair{-1, -1}}) {
    Frame8 source(w, h), destination(8, 4);
    EXPECT_EQ(render(source, destination), 0);
    EXPECT_TRUE(std::all_of(destination.bytes.begin(), destination.bytes.end(),
                            [](uint8_t b) { return b == kSentinel; }))
        << w << "x" << h;
  }
}

TEST_F(RenderCommand, MissingRecordsAreRefusedBeforeAnything) {
  Frame8 destination(4, 4);
  EXPECT_LT(RenderFrameCommand(&input, &output, nullptr, &destination.buffer), 0);
  EXPECT_LT(RenderFrameCommand(&input, &output, parameters.list(), nullptr), 0);
  parameters.list()[SOFTEN] = nullptr;
  EXPECT_LT(RenderFrameCommand(&input, &output, parameters.list(), &destination.buffer), 0);
  EXPECT_EQ(output.flags, 0u);
}

// A frame at any offset into a sentinel-filled buffer, with any row distance and format.
struct RawFrame {
  RawFrame(PixelFormatCode format, int32_t w, int32_t h, int32_t rowBytes, size_t offset = 0)
      : bytes(4096, kSentinel), buffer{bytes.data() + offset, rowBytes, w, h, format} {}
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == kSentinel; });
  }
  std::vector<uint8_t> bytes;
  ImageBuffer buffer;
};

struct BadFrameCase {
  const char *what;
  RawFrame source, destination;
  const char *message;
};

// Whatever the host's records say, the effect reads and writes only rows it can walk in the
// output's format; anything else is refused before a byte of the output changes, the split
// view's copy included.
TEST_F(RenderCommand, FramesItCannotWalkAreRefusedUntouched) {
  parameters.checkbox(SHOW_SPLIT_VIEW) = 1;
  parameters.slider(SPLIT_VIEW_PERCENT) = 50;
  BadFrameCase cases[] = {
      {"input in another format", RawFrame(kPixelFormatBGRA_16, 4, 2, 32),
       RawFrame(kPixelFormatBGRA_8, 4, 2, 16), "pixel format is not the output's"},
      {"float input off its channels", RawFrame(kPixelFormatBGRA_Float, 4, 2, 64, 2),
       RawFrame(kPixelFormatBGRA_Float, 4, 2, 64), "first pixel is not aligned"},
      {"16-bit output off its channels", RawFrame(kPixelFormatVUYA601_16, 4, 2, 32),
       RawFrame(kPixelFormatVUYA601_16, 4, 2, 32, 1), "first pixel is not aligned"},
      {"16-bit row distance off its channels", RawFrame(kPixelFormatBGRA_16, 4, 2, 33),
       RawFrame(kPixelFormatBGRA_16, 4, 2, 32), "not a multiple of its channel size"},
      {"float rows that overlap", RawFrame(kPixelFormatVUYA709_Float, 4, 3, 64),
       RawFrame(kPixelFormatVUYA709_Float, 4, 3, -60), "rows are shorter than its width"},
      {"row distance 0 over two rows", RawFrame(kPixelFormatBGRA_8, 4, 2, 0),
       RawFrame(kPixelFormatBGRA_8, 4, 2, 16), "rows are shorter than its width"},
      {"input without pixels", RawFrame(kPixelFormatBGRA_8, 4, 2, 16),
       RawFrame(kPixelFormatBGRA_8, 4, 2, 16), "a frame has no pixels"},
  };
  cases[6].source.buffer.pixels = nullptr;
  for (BadFrameCase &c : cases) {
    output = HostOutput{};
    copiedRects.clear();
    parameters.list()[INPUT_FRAME]->u.frame = c.source.buffer;
    EXPECT_EQ(RenderFrameCommand(&input, &output, parameters.list(), &c.destination.buffer),
              kEffectResultBadFrame)
        << c.what;
    EXPECT_TRUE(c.destination.untouched()) << c.what;
    EXPECT_TRUE(copiedRects.empty()) << c.what;
    EXPECT_NE(output.flags & kHostOutputFlagError, 0u) << c.what;
    EXPECT_THAT(output.message, ::testing::HasSubstr(c.message)) << c.what;
  }
}

// A frame of one row steps past nothing, so its row distance, 0 or odd, does not matter.
TEST_F(RenderCommand, OneRowFramesTakeAnyRowDistance) {
  for (const PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatBGRA_16,
                                       kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float}) {
    for (const int32_t rowBytes : {0, 3, -5}) {
      RawFrame source(format, 5, 1, rowBytes), destination(format, 5, 1, rowBytes);
      std::fill(source.bytes.begin(), source.bytes.end(), uint8_t(0));
      parameters.list()[INPUT_FRAME]->u.frame = source.buffer;
      output = HostOutput{};
      ASSERT_EQ(RenderFrameCommand(&input, &output, parameters.list(), &destination.buffer), 0)
          << format << " " << rowBytes;
      const size_t rowLength = size_t(5) * size_t(HX_BytesPerPixel(format));
      EXPECT_TRUE(std::none_of(destination.bytes.begin(), destination.bytes.begin() + rowLength,
                               [](uint8_t b) { return b == kSentinel; }))
          << "the row was not written: " << format << " " << rowBytes;
      EXPECT_TRUE(std::all_of(destination.bytes.begin() + rowLength, destination.bytes.end(),
                              [](uint8_t b) { return b == kSentinel; }));
    }
  }
}

// The tests' one switch sets the effect's plain path and the conversion library's together,
// and so does its cap; the effect's own switch is its own.
TEST(PlainSwitch, IsOneForTheEffectAndTheConversionLibrary) {
  rgbcurves_test::forcePlainPath(true);
  EXPECT_EQ(IR_TestPlainPathForced(), 1);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::Set::Plain);
  rgbcurves_test::forcePlainPath(false);
  EXPECT_EQ(IR_TestPlainPathForced(), 0);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::widestWithin(simd::kWidest));
  rgbcurves_test::capInstructionSet(simd::Set::Baseline);
  EXPECT_EQ(IR_TestInstructionSetCap(), 1);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::Set::Baseline);
  rgbcurves_test::capInstructionSet(simd::kWidest);
  EXPECT_EQ(simd::moduleSwitch().chosen(), simd::widestWithin(simd::kWidest));
  IR_TestForcePlainPath(1); // the library's alone
  EXPECT_FALSE(rgbcurves_test::plainPathForced());
  IR_TestForcePlainPath(0);
}

} // namespace
