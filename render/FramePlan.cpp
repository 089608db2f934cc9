#include "render/FramePlan.h"

#include <cstddef>

#include "imaging/ImageConversion.h"
#include "qualifier/SoftenMask.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveEvaluation.h"
#include "render/MaskPlane.h"
#include "render/VectorRowSelection.h"

namespace HXFilter {

namespace {

int32_t imageRendererFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// The kernel's weights of every pixel into mask, blurred along rows and then along columns;
// scratch is the second plane the blur needs.
void buildSoftenedMask(const FrameRegion &region, float *workingRow, MaskRowFunction maskRow,
                       const RowCorrection &correction, float *mask, float *scratch) {
  const int32_t width = region.width;
  for (int32_t y = 0; y < region.height; ++y) {
    const unsigned char *sourceRow = static_cast<const unsigned char *>(region.sourcePixels) +
                                     static_cast<std::ptrdiff_t>(y) * region.sourceRowBytes;
    const float *vuya = workingRow;
    if (region.sourceFormat == kPixelFormatVUYA601_Float) {
      vuya = reinterpret_cast<const float *>(sourceRow);
    } else {
      IR_Convert(sourceRow, 0, imageRendererFormat(region.sourceFormat), workingRow, 0,
                 kIRFormatVUYA601_Float, width, 1, 4);
    }
    maskRow(vuya, mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width,
            correction);
  }
  const int32_t planeRowBytes = width * static_cast<int32_t>(sizeof(float));
  const QualifierSettings &q = *correction.qualifier;
  SoftenMask(mask, planeRowBytes, scratch, planeRowBytes, width, region.height,
             static_cast<double>(q.softenRadiusX), SoftenAlongRows);
  SoftenMask(scratch, planeRowBytes, mask, planeRowBytes, width, region.height,
             static_cast<double>(q.softenRadiusY), SoftenAlongColumns);
}

} // namespace

bool FramePlan::prepare(const FrameRegion &region, const CurveCorrectorSettings &settings,
                        float *workingRow) {
  width_ = region.width;

  // Curve tables, zero-filled so that a curve whose construction fails is evaluated as the
  // straight lines between its points rather than from stale memory.
  const std::size_t slots =
      settings.pointCount > 0 ? static_cast<std::size_t>(settings.pointCount) : 0;
  for (FloatBlock &table : curveTables_) {
    if (!table.take(slots, true))
      return false;
  }
  int32_t counts[4] = {0, 0, 0, 0};
  CurveCorrectorFilterRenderer::CountActivePoints(settings, &counts[0], &counts[1], &counts[2],
                                                  &counts[3]);
  const float *xs[4] = {settings.masterX, settings.redX, settings.greenX, settings.blueX};
  const float *ys[4] = {settings.masterY, settings.redY, settings.greenY, settings.blueY};
  CurveRef curves[4];
  for (int c = 0; c < 4; ++c) {
    CurveCorrectorFilterRenderer::BuildSecondDerivatives(xs[c], ys[c], counts[c],
                                                         curveTables_[c].data());
    curves[c] = CurveRef{xs[c], ys[c], curveTables_[c].data(), counts[c]};
  }
  const QualifierSettings &qualifier = settings.qualifier;
  correction_ = RowCorrection{curves[0], curves[1], curves[2], curves[3], qualifier.selectKernel(),
                              &qualifier};

  const bool plainRows = simd::moduleSwitch().plainForced();
  const int64_t pixels = static_cast<int64_t>(region.width) * static_cast<int64_t>(region.height);
  bool ascending = true;
  for (const CurveRef &curve : curves)
    ascending = ascending && (curve.x == nullptr || pointsAscend(curve.x, curve.n));
  const CurvePath evaluated =
      ascending && !plainRows ? CurvePath::EvaluatedAscending : CurvePath::Evaluated;
  // The widest vector rows the processor has, for curves of ascending points.
  const simd::Set widest = plainRows ? simd::Set::Plain : simd::moduleSwitch().chosen();
  // Whether the vector rows can compute this kernel's weights lane by lane, should the
  // weights come from the kernel.
  const bool kernelInLanes = widest != simd::Set::Plain &&
                             evaluated == CurvePath::EvaluatedAscending &&
                             vectorKernelSettings(qualifier, &vectorKernel_);

  // The kernel cache, where the kernel is costly and the frame big enough for colours to
  // repeat: it stands in for the kernel, and rows that compute the kernel lane by lane look
  // it up lane by lane. Without room for it the kernel is called directly.
  if (!plainRows && kernelCachePays(qualifier.kernelIndex(), pixels) &&
      kernelCache_.take(correction_.kernel, qualifier)) {
    correction_.kernel = kernelCache_.kernel();
    correction_.qualifier = kernelCache_.settings();
  }
  laneCache_ = LaneKernelCache{kernelCache_.entries(), 0, 0};
  LaneKernelCache *const laneCache = kernelInLanes && laneCache_.entries ? &laneCache_ : nullptr;

  // Mask pre-pass. Without room for its two planes the weights come from the kernel pixel by
  // pixel instead, unsoftened.
  if (qualifier.soften > 0.0f) {
    FloatBlock scratch;
    std::size_t elements = 0;
    if (maskPlaneElements(region.width, region.height, &elements) && mask_.take(elements, true) &&
        scratch.take(elements, true)) {
      RowCorrection maskCorrection = correction_;
      MaskRowFunction maskRow = &MaskRowFromVUYA;
      if (kernelInLanes) {
        maskCorrection.vectorKernel = &vectorKernel_;
        maskCorrection.kernelCache = laneCache;
        maskRow = vectorMaskRowFor(widest);
      }
      buildSoftenedMask(region, workingRow, maskRow, maskCorrection, mask_.data(), scratch.data());
    } else {
      mask_.release();
    }
  }

  // Where the weights come from: the softened plane, or the kernel, which is called once for
  // the whole frame when it reads no colour.
  WeightSource weights = WeightSource::Kernel;
  if (mask_) {
    weights = WeightSource::Plane;
  } else if (!plainRows && kernelIgnoresColour(qualifier.kernelIndex())) {
    correction_.constantWeight = colourFreeWeight(correction_);
    weights = WeightSource::Constant;
  }

  const OutputMode mode = outputModeOf(settings.viewMode);
  const auto evaluatedRow = [&](simd::Set *set) {
    if (evaluated == CurvePath::EvaluatedAscending) {
      if (const CorrectRowFunction row = vectorRowFor(widest, mode, weights, evaluated)) {
        *set = widest;
        return row;
      }
    }
    *set = simd::Set::Plain;
    return selectCorrectRow(mode, weights, evaluated);
  };

  // One weight for every pixel and an output channel that depends on its own input channel
  // only (composite or mask): an integer BGRA frame is a lookup per channel.
  if (!plainRows && weights == WeightSource::Constant && mode != OutputMode::Luma &&
      region.sourceFormat == region.destinationFormat &&
      codeTablePays(region.sourceFormat, pixels)) {
    simd::Set set = simd::Set::Plain;
    const CorrectRowFunction chainRow = evaluatedRow(&set);
    if (codeTable_.build(region.sourceFormat, chainRow, correction_, workingRow, region.width,
                         widest)) {
      route_ = FrameRoute::CodeTable;
      instructionSet_ = set;
      correctRow_ = chainRow;
      return true;
    }
  }

  // Weights from the kernel are computed lane by lane where the vector rows can.
  const bool vectorKernel = kernelInLanes && weights == WeightSource::Kernel;

  // Curve memos for integer sources, unless no pixel is corrected; else the evaluation.
  const bool correctsPixels =
      mode != OutputMode::Mask &&
      (weights != WeightSource::Constant || correction_.constantWeight > kWeightThreshold);
  CurvePath curvePath = evaluated;
  const CurvePath memoPath = memoPathFor(region.sourceFormat, pixels);
  if (correctsPixels && !plainRows &&
      memos_.take(memoPath, correction_.red, correction_.green, correction_.blue)) {
    curvePath = memoPath;
    for (int c = 0; c < 3; ++c)
      correction_.memos[c] = memos_.memo(c);
    if (evaluated == CurvePath::EvaluatedAscending)
      memos_.learnCodes(region.sourceFormat, vectorMemoLearnerFor(widest), correction_.master,
                        correction_.red, correction_.green, correction_.blue, workingRow,
                        region.width);
  }
  route_ = FrameRoute::Rows;
  instructionSet_ = simd::Set::Plain;
  if (curvePath == evaluated) {
    correctRow_ = evaluatedRow(&instructionSet_);
  } else if (const CorrectRowFunction row = vectorRowFor(widest, mode, weights, curvePath)) {
    correctRow_ = row; // the memos through the widest vector rows, for any curves
    instructionSet_ = widest;
  } else {
    correctRow_ = selectCorrectRow(mode, weights, curvePath);
  }
  if (vectorKernel && instructionSet_ != simd::Set::Plain) {
    correction_.vectorKernel = &vectorKernel_;
    correction_.kernelCache = laneCache;
  }
  return true;
}

const float *FramePlan::maskRow(int32_t y) const {
  if (!mask_)
    return nullptr;
  return mask_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

} // namespace HXFilter
