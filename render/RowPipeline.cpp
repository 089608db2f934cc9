// CorrectFrame: one frame's correction, row by row through the float working layouts.
#include <cstddef>
#include <cstdint>

#include "host/ScratchMemory.h"
#include "imaging/ImageConversion.h"
#include "qualifier/SoftenMask.h"
#include "render/CorrectRow.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveEvaluation.h"
#include "render/CurveMemo.h"
#include "render/FloatBlock.h"
#include "render/KernelCache.h"
#include "render/MaskPlane.h"
#include "render/PlainRows.h"

namespace HXFilter {

namespace {

constexpr std::size_t kWorkingPixelBytes = 16; // four floats

int32_t imageRendererFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

const unsigned char *rowAt(const void *pixels, int32_t rowBytes, int32_t y) {
  return static_cast<const unsigned char *>(pixels) +
         static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes);
}

unsigned char *rowAt(void *pixels, int32_t rowBytes, int32_t y) {
  return static_cast<unsigned char *>(pixels) +
         static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes);
}

// The kernel's weights of every pixel into mask, blurred along rows and then along columns;
// scratch is the second plane the blur needs.
void buildSoftenedMask(const void *sourcePixels, int32_t sourceRowBytes,
                       PixelFormatCode sourceFormat, int32_t width, int32_t height,
                       float *workingRow, const RowCorrection &correction, float *mask,
                       float *scratch) {
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char *sourceRow = rowAt(sourcePixels, sourceRowBytes, y);
    const float *vuya = workingRow;
    if (sourceFormat == kPixelFormatVUYA601_Float) {
      vuya = reinterpret_cast<const float *>(sourceRow);
    } else {
      IR_Convert(sourceRow, 0, imageRendererFormat(sourceFormat), workingRow, 0,
                 kIRFormatVUYA601_Float, width, 1, 4);
    }
    MaskRowFromVUYA(vuya, mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    width, correction);
  }
  const int32_t planeRowBytes = width * static_cast<int32_t>(sizeof(float));
  const QualifierSettings &q = *correction.qualifier;
  SoftenMask(mask, planeRowBytes, scratch, planeRowBytes, width, height,
             static_cast<double>(q.softenRadiusX), SoftenAlongRows);
  SoftenMask(scratch, planeRowBytes, mask, planeRowBytes, width, height,
             static_cast<double>(q.softenRadiusY), SoftenAlongColumns);
}

} // namespace

void CurveCorrectorFilterRenderer::CorrectFrame(
    const void *sourcePixels, int32_t sourceRowBytes, PixelFormatCode sourceFormat,
    void *destinationPixels, int32_t destinationRowBytes, PixelFormatCode destinationFormat,
    int32_t width, int32_t height, const CurveCorrectorSettings *settings) const {
  // A negative size is nothing to do, as is a zero one.
  if (sourcePixels == nullptr || sourceRowBytes == 0 || destinationPixels == nullptr ||
      destinationRowBytes == 0 || width <= 0 || height <= 0 || settings == nullptr)
    return;

  // Curve tables, zero-filled so that a curve whose construction fails is evaluated as the
  // straight lines between its points rather than from stale memory.
  const std::size_t slots =
      settings->pointCount > 0 ? static_cast<std::size_t>(settings->pointCount) : 0;
  FloatBlock tables[4];
  for (FloatBlock &table : tables) {
    if (!table.take(slots, true))
      return;
  }
  int32_t counts[4] = {0, 0, 0, 0};
  CountActivePoints(*settings, &counts[0], &counts[1], &counts[2], &counts[3]);
  const float *xs[4] = {settings->masterX, settings->redX, settings->greenX, settings->blueX};
  const float *ys[4] = {settings->masterY, settings->redY, settings->greenY, settings->blueY};
  CurveRef curves[4];
  for (int c = 0; c < 4; ++c) {
    BuildSecondDerivatives(xs[c], ys[c], counts[c], tables[c].data());
    curves[c] = CurveRef{xs[c], ys[c], tables[c].data(), counts[c]};
  }
  RowCorrection correction{
      curves[0],           curves[1], curves[2], curves[3], settings->qualifier.selectKernel(),
      &settings->qualifier};

  // The working row: on the stack up to 16,384 pixels, else a transient block. Without one
  // the frame cannot be converted, so the destination is left as it is.
  StackScratch stack;
  ScratchMemory working(static_cast<std::size_t>(width) * kWorkingPixelBytes, stack);
  float *const workingRow = static_cast<float *>(working.data());
  if (workingRow == nullptr)
    return;

  const bool plainRows = plainRowsForced();
  const int64_t pixels = static_cast<int64_t>(width) * static_cast<int64_t>(height);

  // The kernel cache, where the kernel is costly and the frame big enough for colours to
  // repeat: it stands in for the kernel. Without room for it the kernel is called directly.
  KernelCache kernelCache;
  if (!plainRows && kernelCachePays(settings->qualifier.kernelIndex(), pixels) &&
      kernelCache.take(correction.kernel, settings->qualifier)) {
    correction.kernel = kernelCache.kernel();
    correction.qualifier = kernelCache.settings();
  }

  // Mask pre-pass. Without room for its two planes the weights come from the kernel pixel by
  // pixel instead, unsoftened.
  FloatBlock mask;
  FloatBlock maskScratch;
  if (settings->qualifier.soften > 0.0f) {
    std::size_t elements = 0;
    if (maskPlaneElements(width, height, &elements) && mask.take(elements, true) &&
        maskScratch.take(elements, true)) {
      buildSoftenedMask(sourcePixels, sourceRowBytes, sourceFormat, width, height, workingRow,
                        correction, mask.data(), maskScratch.data());
    } else {
      mask.release();
    }
    maskScratch.release();
  }

  // Where the weights come from: the softened plane, or the kernel, which is called once for
  // the whole frame when it reads no colour.
  WeightSource weights = WeightSource::Kernel;
  if (mask) {
    weights = WeightSource::Plane;
  } else if (!plainRows && kernelIgnoresColour(settings->qualifier.kernelIndex())) {
    correction.constantWeight = colourFreeWeight(correction);
    weights = WeightSource::Constant;
  }

  // Curve memos for integer sources, unless no pixel is corrected; else the evaluation, which
  // finds intervals by counting when every curve's points ascend.
  const OutputMode mode = outputModeOf(settings->viewMode);
  const bool correctsPixels =
      mode != OutputMode::Mask &&
      (weights != WeightSource::Constant || correction.constantWeight > kWeightThreshold);
  bool ascending = true;
  for (const CurveRef &curve : curves)
    ascending = ascending && (curve.x == nullptr || pointsAscend(curve.x, curve.n));
  CurvePath curvePath =
      ascending && !plainRows ? CurvePath::EvaluatedAscending : CurvePath::Evaluated;
  const CurvePath memoPath = memoPathFor(sourceFormat, pixels);
  CurveMemos memos;
  if (correctsPixels && !plainRows &&
      memos.take(memoPath, correction.red, correction.green, correction.blue)) {
    curvePath = memoPath;
    for (int c = 0; c < 3; ++c)
      correction.memos[c] = memos.memo(c);
  }

  const CorrectRowFunction correctRow = selectCorrectRow(mode, weights, curvePath);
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
    const float *planeRow =
        mask ? mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
             : nullptr;
    correctRow(in, out, planeRow, width, correction);
    if (!destinationInPlace) {
      IR_Convert(workingRow, 0, kIRFormatBGRA_Float, destinationRow, 0,
                 imageRendererFormat(destinationFormat), width, 1, 4);
    }
  }
}

} // namespace HXFilter
