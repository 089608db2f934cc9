// CorrectFrame: the frame's plan, then its row loop.
#include <cstddef>
#include <cstdint>

#include "host/ScratchMemory.h"
#include "imaging/ImageConversion.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/FramePlan.h"

namespace HXFilter {

namespace {

constexpr std::size_t kWorkingPixelBytes = 16; // four floats

int32_t imageRendererFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// The product is formed in pointer width because it can pass 32 bits: row 40,000 at 61,440 bytes a
// row starts 2,457,600,000 bytes in. A negative rowBytes steps towards lower addresses.
const unsigned char *rowAt(const void *pixels, int32_t rowBytes, int32_t y) {
  return static_cast<const unsigned char *>(pixels) +
         static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes);
}

unsigned char *rowAt(void *pixels, int32_t rowBytes, int32_t y) {
  return static_cast<unsigned char *>(pixels) +
         static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes);
}

} // namespace

// True also covers a call with nothing to do; false means that the working row or the plan could
// not be had, and the row loops have not begun.
bool CurveCorrectorFilterRenderer::CorrectFrame(
    const void *sourcePixels, int32_t sourceRowBytes, PixelFormatCode sourceFormat,
    void *destinationPixels, int32_t destinationRowBytes, PixelFormatCode destinationFormat,
    int32_t width, int32_t height, const CurveCorrectorSettings *settings) const {
  // A negative size is nothing to do, as is a zero one.
  if (sourcePixels == nullptr || sourceRowBytes == 0 || destinationPixels == nullptr ||
      destinationRowBytes == 0 || width <= 0 || height <= 0 || settings == nullptr)
    return true;
  const FrameRegion region{sourcePixels,        sourceRowBytes,    sourceFormat, destinationPixels,
                           destinationRowBytes, destinationFormat, width,        height};

  // The working row: on the stack up to 16,384 pixels, else a transient block. Without one
  // the frame cannot be converted, so the destination is left as it is, and said so.
  StackScratch stack;
  // A 1,920-pixel row takes 30,720 bytes. The stack block is declared first so that it outlives
  // the ScratchMemory that may use it.
  ScratchMemory working(static_cast<std::size_t>(width) * kWorkingPixelBytes, stack);
  float *const workingRow = static_cast<float *>(working.data());
  if (workingRow == nullptr)
    return false;

  FramePlan plan;
  // The plan is lent the working row before the loop needs it. Nothing left there matters
  // afterwards, as each row is written to it before being read from it.
  if (!plan.prepare(region, *settings, workingRow))
    return false;

  // This route goes from source to destination directly, with neither the float row nor a mask
  // row.
  if (plan.route() == FrameRoute::CodeTable) {
    for (int32_t y = 0; y < height; ++y)
      plan.codeTable().applyRow(rowAt(sourcePixels, sourceRowBytes, y),
                                rowAt(destinationPixels, destinationRowBytes, y), width);
    return true;
  }

  const CorrectRowFunction correctRow = plan.correctRow();
  // Four-float BGRA is the working format itself, so a side that already has it skips its
  // conversion.
  const bool sourceInPlace = sourceFormat == kPixelFormatBGRA_Float;
  const bool destinationInPlace = destinationFormat == kPixelFormatBGRA_Float;
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char *sourceRow = rowAt(sourcePixels, sourceRowBytes, y);
    unsigned char *destinationRow = rowAt(destinationPixels, destinationRowBytes, y);
    const float *in = workingRow;
    if (sourceInPlace) {
      in = reinterpret_cast<const float *>(sourceRow);
    } else {
      IR_Convert(sourceRow, 0, imageRendererFormat(sourceFormat), workingRow, 0,
                 kIRFormatBGRA_Float, width, 1, 4);
    }
    float *out = destinationInPlace ? reinterpret_cast<float *>(destinationRow) : workingRow;
    // With neither side in place, in and out are both workingRow, so correctRow must tolerate
    // overwriting its own input. With both in place, it reads the source row and writes the
    // destination row directly.
    correctRow(in, out, plan.maskRow(y), width, plan.correction());
    if (!destinationInPlace) {
      IR_Convert(workingRow, 0, kIRFormatBGRA_Float, destinationRow, 0,
                 imageRendererFormat(destinationFormat), width, 1, 4);
    }
  }
  return true;
}

} // namespace HXFilter
