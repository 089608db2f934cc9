// RenderFrame through the host kit, with everything a host could send: any value for every
// parameter (NaN, infinities, values far outside their ranges), any ratios, all eight
// formats and unknown ones, odd sizes and the 16,380 to 16,420-pixel rows where the working
// row moves from the stack to transient memory, padded, bottom-up and zero row distances,
// in-place renders, and (with the host kit's checks switched off) frames of differing
// formats and misaligned rows, which the effect must refuse itself.
//
// Frames lie against inaccessible guard pages and the input is mapped read-only, so a read
// or write outside a frame stops the run even without a sanitizer; after each render the
// bytes around and between the output's rows are checked unchanged, the whole output when
// the render did not succeed, and nothing the effect took from the host may be left held.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"
#include "tests/fuzz/FuzzTarget.h"

const char *const fuzz::kTargetName = "render";

namespace {

constexpr uint8_t kSentinel = 0xA5;
constexpr PixelFormatCode kFormats[] = {
    kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float, kPixelFormatVUYA709_8,
    kPixelFormatBGRA_16,    kPixelFormatVUYA601_16,    kPixelFormatBGRA_8,
    kPixelFormatVUYA601_8,  kPixelFormatVUYA709_Float,
};
// Result codes the effect may give: success, an unknown output format, a frame refused.
constexpr int32_t kResultBadFrame = -3;

long renders = 0;
long refusedByHostKit = 0;
long refusedByEffect = 0;

std::size_t pageSize() {
  static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
  return size;
}

// A frame's bytes in a mapping of their own with an inaccessible page on each side; the
// frame's lowest or highest byte touches a guard page.
class GuardedFrame {
public:
  GuardedFrame(int32_t width, int32_t height, int32_t rowBytes, PixelFormatCode format,
               std::size_t misalign, bool againstTheEnd)
      : width_(width), height_(height), rowBytes_(rowBytes), format_(format) {
    const int32_t pixelBytes = std::max(HX_BytesPerPixel(format), 4);
    rowLength_ = std::size_t(width) * std::size_t(pixelBytes);
    const std::size_t stride = std::size_t(std::llabs(int64_t(rowBytes)));
    extent_ = height == 0 ? 0 : std::size_t(height - 1) * stride + rowLength_;
    const std::size_t page = pageSize();
    const std::size_t dataBytes = (extent_ + misalign + page - 1) / page * page + page;
    size_ = dataBytes + 2 * page;
    void *map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
      fuzz::finding("mmap failed");
    map_ = static_cast<uint8_t *>(map);
    ::mprotect(map_, page, PROT_NONE);
    ::mprotect(map_ + page + dataBytes, page, PROT_NONE);
    dataBegin_ = map_ + page;
    dataEnd_ = dataBegin_ + dataBytes;
    std::memset(dataBegin_, kSentinel, dataBytes);
    lowest_ = againstTheEnd ? dataEnd_ - extent_ - misalign : dataBegin_ + misalign;
    // Row 0 is the lowest row, or the highest when rows run bottom-up.
    pixels_ = rowBytes < 0 && height > 0 ? lowest_ + std::size_t(height - 1) * stride : lowest_;
  }
  ~GuardedFrame() { ::munmap(map_, size_); }
  GuardedFrame(const GuardedFrame &) = delete;
  GuardedFrame &operator=(const GuardedFrame &) = delete;

  hostkit::Frame frame() const { return {pixels_, rowBytes_, width_, height_, format_}; }
  uint8_t *row(int32_t y) const { return pixels_ + int64_t(y) * rowBytes_; }

  void fill(fuzz::Choices &choices) {
    const uint8_t pattern = choices.byte();
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t *r = row(y);
      for (std::size_t i = 0; i < rowLength_; ++i)
        r[i] = uint8_t(pattern + i * 31 + std::size_t(y) * 7);
    }
    // Some special floats among the float pixels: NaN, infinities, huge values.
    if (HX_BytesPerPixel(format_) == 16 && height_ > 0 && width_ > 0) {
      const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e30f,
                                -1e30f,
                                -0.0f};
      for (int k = choices.byte() % 8; k > 0; --k) {
        const std::size_t at = std::size_t(choices.u32() % uint32_t(width_ * 4)) * 4;
        std::memcpy(row(int32_t(choices.u32() % uint32_t(height_))) + at,
                    &specials[choices.byte() % 6], 4);
      }
    }
  }
  void makeReadOnly() { ::mprotect(dataBegin_, std::size_t(dataEnd_ - dataBegin_), PROT_READ); }

  // Whether every byte outside the rows (or every byte at all) still holds the sentinel.
  bool untouchedOutsideRows(bool rowsToo) const {
    for (const uint8_t *p = dataBegin_; p < dataEnd_; ++p) {
      if (*p == kSentinel)
        continue;
      if (rowsToo || !insideARow(p))
        return false;
    }
    return true;
  }

private:
  bool insideARow(const uint8_t *p) const {
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t *r = row(y);
      if (p >= r && p < r + rowLength_)
        return true;
    }
    return false;
  }

  int32_t width_, height_, rowBytes_;
  PixelFormatCode format_;
  std::size_t rowLength_ = 0, extent_ = 0, size_ = 0;
  uint8_t *map_ = nullptr, *dataBegin_ = nullptr, *dataEnd_ = nullptr, *lowest_ = nullptr,
          *pixels_ = nullptr;
};

std::unique_ptr<hostkit::Host> started;

double valueFor(const hostkit::ParameterInfo &param, fuzz::Choices &choices) {
  const double span = param.maximum - param.minimum;
  switch (choices.byte() % 16) {
  case 15:
    return param.minimum;
  case 1:
    return param.maximum;
  case 2:
    return std::numeric_limits<double>::quiet_NaN();
  case 3:
    return std::numeric_limits<double>::infinity();
  case 4:
    return -std::numeric_limits<double>::infinity();
  case 5:
    return choices.float64(); // any bits
  case 6:
    return param.minimum - 1 - double(choices.u32());
  case 7:
    return param.maximum + 1 + double(choices.u32());
  case 8:
  case 9:
  case 10:
    return param.minimum + span * double(choices.u32()) / 4294967295.0;
  default:
    return param.defaultValue;
  }
}

// Input layout, byte by byte (a byte past the input's end reads 0, which gives the plain
// choice everywhere): mode, formats, width, height, output size, row distances, alignment,
// placement, then the parameters, the ratios and the pixels.
int32_t widthFor(fuzz::Choices &choices) {
  switch (choices.byte() % 8) {
  case 5:
    return int32_t(choices.between(16380, 16420)); // the stack-to-transient boundary
  case 6:
    return int32_t(choices.between(65, 2100));
  case 7:
    return int32_t(choices.between(0, 3));
  default:
    return int32_t(choices.between(1, 64));
  }
}

int32_t rowBytesFor(fuzz::Choices &choices, int32_t width, int32_t height, int32_t pixelBytes,
                    bool unchecked) {
  const int32_t packed = width * pixelBytes;
  switch (choices.byte() % 8) {
  case 4:
    return height == 1 ? 0 : packed;
  case 5:
    return -(packed + int32_t(choices.between(0, 3)) * pixelBytes); // bottom-up
  case 6:
    // Off the channel size: the host kit refuses it for 16-bit and float rows.
    return packed + int32_t(choices.between(1, 7));
  case 7:
    return unchecked ? int32_t(choices.between(0, packed)) : packed; // may overlap
  default:
    return packed + int32_t(choices.between(0, 5)) * pixelBytes;
  }
}

} // namespace

std::string fuzz::summary() {
  return ", " + std::to_string(renders) + " renders (" + std::to_string(refusedByHostKit) +
         " refused by the host kit, " + std::to_string(refusedByEffect) + " by the effect)";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  started = std::make_unique<hostkit::Host>(hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH));
  started->setRecordCalls(false);
  if (started->startUp() != 0 || started->defineParameters() != 0)
    fuzz::finding("the effect did not start");
  std::atexit([] { std::fprintf(stderr, "fuzz render:%s\n", fuzz::summary().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::Choices choices(data, size);
  hostkit::Host &h = *started;
  const uint8_t mode = choices.byte();
  const bool unchecked = (mode & 1) != 0;
  const bool inPlace = (mode & 2) != 0;
  hostkit::HostFaults faults;
  faults.uncheckedFrames = unchecked;
  h.setFaults(faults);

  // Formats: mostly one of the eight for both frames; sometimes another for the input, or
  // a code that is none of them.
  const uint8_t formatChoice = choices.byte();
  PixelFormatCode outputFormat = kFormats[formatChoice % 8];
  if ((formatChoice & 0xC0) == 0xC0)
    outputFormat = HX_PIXEL_FORMAT('n', 'o', 'n', 'e');
  PixelFormatCode inputFormat = outputFormat;
  if ((formatChoice & 0x08) != 0 && !inPlace)
    inputFormat = kFormats[choices.byte() % 8];
  const int32_t pixelBytes = std::max(HX_BytesPerPixel(outputFormat), 4);
  const int32_t inputPixelBytes = std::max(HX_BytesPerPixel(inputFormat), 4);

  const int32_t width = widthFor(choices);
  const int32_t height = width > 4096 ? int32_t(choices.between(1, 2))
                                      : int32_t(choices.between(width == 0 ? 0 : 1, 9));
  const int32_t outputWidth = width + (unchecked ? 0 : int32_t(choices.between(0, 2)));
  const int32_t outputHeight = height + (unchecked ? 0 : int32_t(choices.between(0, 2)));
  const int32_t inputRowBytes = rowBytesFor(choices, width, height, inputPixelBytes, unchecked);
  const int32_t outputRowBytes =
      inPlace ? inputRowBytes
              : rowBytesFor(choices, outputWidth, outputHeight, pixelBytes, unchecked);
  const auto misalignment = [&]() -> std::size_t {
    return choices.byte() % 16 == 15 ? 1 + choices.byte() % 3 : 0;
  };
  const std::size_t inputMisalign = misalignment();
  const std::size_t outputMisalign = misalignment();
  const bool againstTheEnd = choices.byte() % 4 != 3;

  h.resetValues();
  for (const hostkit::ParameterInfo &param : h.parameters())
    if (param.hasValue() && choices.byte() % 4 == 3)
      h.setRawValue(param.index, valueFor(param, choices));
  const auto ratio = [&] {
    const int32_t numerator = int32_t(choices.u32());
    const uint32_t denominator = std::max<uint32_t>(1, choices.u32());
    return choices.byte() % 2
               ? HostRatio{numerator, denominator}
               : HostRatio{int32_t(choices.between(1, 4)), uint32_t(1 + choices.byte() % 4)};
  };
  const HostRatio horizontal = ratio(), vertical = ratio(), aspect = ratio();
  h.setRatios(horizontal, vertical, aspect);

  GuardedFrame input(width, height, inputRowBytes, inputFormat, inputMisalign, againstTheEnd);
  input.fill(choices);
  std::unique_ptr<GuardedFrame> separateOutput;
  if (!inPlace) {
    input.makeReadOnly();
    separateOutput = std::make_unique<GuardedFrame>(outputWidth, outputHeight, outputRowBytes,
                                                    outputFormat, outputMisalign, againstTheEnd);
  }
  const GuardedFrame &output = inPlace ? input : *separateOutput;

  // FUZZ_TRACE=1 says what each input became, for replaying a corpus entry or a finding.
  static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
  if (trace)
    std::fprintf(stderr, "%s %dx%d rows %d into %s %dx%d rows %d%s%s, misaligned %zu/%zu: ",
                 hostkit::formatName(inputFormat).c_str(), width, height, inputRowBytes,
                 hostkit::formatName(outputFormat).c_str(), outputWidth, outputHeight,
                 outputRowBytes, unchecked ? ", unchecked" : "", inPlace ? ", in place" : "",
                 inputMisalign, outputMisalign);
  int32_t result = 0;
  try {
    result = h.render(input.frame(), output.frame());
    if (trace)
      std::fprintf(stderr, "result %d\n", result);
  } catch (const hostkit::Error &error) {
    if (trace)
      std::fprintf(stderr, "%s\n", error.what());
    ++refusedByHostKit;
    if (!output.untouchedOutsideRows(!inPlace))
      fuzz::finding("a frame the host kit refused was written");
    return 0;
  }
  ++renders;
  if (result == kResultBadFrame)
    ++refusedByEffect;
  // The host's own refusal of the split view's copy comes back as its code: only frames the
  // host kit would not have let through make it refuse.
  const bool copyRefused = result == hostkit::kHostKitBadArgument && unchecked;
  if (result != 0 && result != kHostResultBadPixelFormat && result != kResultBadFrame &&
      !copyRefused)
    fuzz::finding("an unexpected result", std::to_string(result));
  if (result == kResultBadFrame && !unchecked)
    fuzz::finding("the effect refused a frame the host kit let through");
  if (!output.untouchedOutsideRows(result != 0 && !copyRefused && !inPlace))
    fuzz::finding(result == 0 ? "bytes outside the output's rows changed"
                              : "a refused render changed the output");
  if (h.heldSuiteCount() != 0 || h.openHandleCount() != 1 || IR_TestTransientBlocksHeld() != 0)
    fuzz::finding("the render left something held");
  return 0;
}
