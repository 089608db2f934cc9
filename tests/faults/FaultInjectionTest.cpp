// The host failing under a render: the k-th callback for every k of a render, the k-th
// transient allocation. Whatever fails, a render that says 0 has written the whole output
// exactly as without the failure; one that does not leaves what it could not write as it
// was and says so; nothing the effect took (suites, handles, transient blocks) stays held,
// and the sanitizer build's leak check sees no memory lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"

namespace {

using ::testing::HasSubstr;

constexpr uint8_t kSentinel = 0x5A;
constexpr int32_t kFailure = 77; // what failing callbacks return
constexpr int32_t kBadFrame = -3;
constexpr int32_t kNoMemory = -4;

std::shared_ptr<hostkit::EffectLibrary> library() {
  static const auto loaded = hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  return loaded;
}

struct Frame {
  Frame(PixelFormatCode format, int32_t width, int32_t height, bool pattern)
      : rowBytes(width * HX_BytesPerPixel(format)),
        bytes(size_t(rowBytes) * size_t(height), kSentinel), format(format), width(width),
        height(height) {
    if (pattern) {
      std::vector<float> row(size_t(width) * 4);
      for (int32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
          row[i] = float((i * 37 + size_t(y) * 11) % 256) / 255.0f;
        IR_Convert(row.data(), 0, kIRFormatBGRA_Float, bytes.data() + size_t(y) * size_t(rowBytes),
                   0, BEToIRPixelFormat(SDKToBEPixelFormat(format)), width, 1, 4);
      }
    }
  }
  hostkit::Frame frame() { return {bytes.data(), rowBytes, width, height, format}; }
  bool untouched() const {
    for (uint8_t b : bytes)
      if (b != kSentinel)
        return false;
    return true;
  }
  int32_t rowBytes;
  std::vector<uint8_t> bytes;
  PixelFormatCode format;
  int32_t width, height;
};

// A started host with a look that takes every step of a render: a curve, a softened
// qualifier, and the split view, whose rest the host copies.
std::unique_ptr<hostkit::Host> startedHost() {
  auto host = std::make_unique<hostkit::Host>(library());
  EXPECT_EQ(host->startUp(), 0);
  EXPECT_EQ(host->defineParameters(), 0);
  const std::pair<const char *, double> look[] = {
      {"MASTER_POINT2_X", 80},
      {"MASTER_POINT2_Y", 140},
      {"LUMA_START_THRESHOLD", 20},
      {"LUMA_START_SOFTNESS", 10},
      {"SOFTEN", 2},
      {"SHOW_SPLIT_VIEW", 1},
      {"SPLIT_VIEW_PERCENT", 60},
  };
  for (const auto &[symbol, value] : look)
    host->setValue(host->findParameter(symbol)->index, value);
  return host;
}

void expectNothingHeld(const hostkit::Host &host, const std::string &what) {
  EXPECT_EQ(host.openHandleCount(), 1) << what << ": only the global data stays";
  EXPECT_EQ(IR_TestTransientBlocksHeld(), 0) << what;
}

struct Outcome {
  int32_t result;
  std::vector<uint8_t> bytes;
};

TEST(FaultInjection, EveryCallbackOfARenderFailingInTurn) {
  for (const PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatBGRA_Float}) {
    Frame input(format, 40, 10, true);
    // The render without faults, and the callbacks it makes.
    auto clean = startedHost();
    Frame expected(format, 40, 10, false);
    clean->clearCalls();
    ASSERT_EQ(clean->render(input.frame(), expected.frame()), 0);
    const std::vector<hostkit::HostCall> calls = clean->calls();
    ASSERT_GE(calls.size(), 5u); // acquire, two formats, the copy, release

    for (size_t k = 1; k <= calls.size() + 1; ++k) {
      const std::string failing = k <= calls.size() ? calls[k - 1].name : "none";
      const std::string what = hostkit::formatName(format) + ", call " + std::to_string(k) + " (" +
                               failing + ") failing";
      auto host = startedHost();
      hostkit::HostFaults faults;
      faults.failCallbackCall = int(k);
      faults.failureCode = kFailure;
      host->setFaults(faults);
      Frame output(format, 40, 10, false);
      const int32_t result = host->render(input.frame(), output.frame());
      const bool errorFlag = (host->output().flags & kHostOutputFlagError) != 0;

      // Never a success over an output that differs from the clean render.
      if (result == 0) {
        EXPECT_EQ(output.bytes, expected.bytes) << what;
      }
      if (failing == "AcquireSuite") {
        // Rendered as "bgra" without the suite, and said so.
        EXPECT_EQ(result, 516) << what;
        EXPECT_TRUE(errorFlag) << what;
        EXPECT_STREQ(host->output().message, "Not able to acquire HXFX Suite.") << what;
        if (format == kPixelFormatBGRA_8) {
          EXPECT_EQ(output.bytes, expected.bytes) << what;
        }
      } else if (failing == "GetPixelFormat" && calls[k - 1].arguments[0] != 0 && k == 2 &&
                 format != kPixelFormatBGRA_8) {
        // The output's format unknown, taken as "bgra": the input is not, so nothing is read.
        EXPECT_EQ(result, kBadFrame) << what;
        EXPECT_TRUE(output.untouched()) << what;
        EXPECT_THAT(host->output().message, HasSubstr("pixel format")) << what;
      } else if (failing == "CopyRegion") {
        // The rest of the output was not copied: the host hears its own code back.
        EXPECT_EQ(result, kFailure) << what;
      } else if (failing == "ReleaseSuite") {
        // Its result is not the effect's to judge; the frame is whole.
        EXPECT_EQ(result, 0) << what;
        EXPECT_EQ(host->heldSuiteCount(), 1) << what << ": the host kept it";
      } else {
        EXPECT_EQ(result, 0) << what;
      }
      if (failing != "ReleaseSuite") {
        EXPECT_EQ(host->heldSuiteCount(), 0) << what;
      }
      expectNothingHeld(*host, what);
    }
  }
}

TEST(FaultInjection, EveryTransientAllocationFailingInTurn) {
  // Rows wider than 16,384 pixels take their working row from transient memory.
  for (const PixelFormatCode format : {kPixelFormatBGRA_8, kPixelFormatVUYA601_Float}) {
    const int32_t width = 16400, height = 3;
    Frame input(format, width, height, true);
    auto host = startedHost();
    Frame expected(format, width, height, false);
    ASSERT_EQ(host->render(input.frame(), expected.frame()), 0);
    bool refusedOnce = false;
    for (int32_t k = 1; k <= 8; ++k) {
      const std::string what =
          hostkit::formatName(format) + ", allocation " + std::to_string(k) + " failing";
      Frame output(format, width, height, false);
      IR_TestFailTransientAllocation(k);
      const int32_t result = host->render(input.frame(), output.frame());
      IR_TestFailTransientAllocation(0);
      if (result == 0) {
        EXPECT_EQ(output.bytes, expected.bytes) << what;
      } else {
        // Without its working row the corrected part is left as it was, and said so.
        EXPECT_EQ(result, kNoMemory) << what;
        EXPECT_NE(host->output().flags & kHostOutputFlagError, 0u) << what;
        EXPECT_THAT(host->output().message, HasSubstr("not enough memory")) << what;
        const size_t corrected = size_t(expected.rowBytes) * size_t(height * 60 / 100);
        for (size_t i = 0; i < corrected; ++i)
          ASSERT_EQ(output.bytes[i], kSentinel) << what << ": byte " << i;
        refusedOnce = true;
      }
      EXPECT_EQ(host->heldSuiteCount(), 0) << what;
      expectNothingHeld(*host, what);
    }
    EXPECT_TRUE(refusedOnce) << "no allocation of the render failed";
  }
}

} // namespace
