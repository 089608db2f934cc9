#include "render/FramePlan.h"

#include <cstddef>

#include "imaging/ImageConversion.h"
#include "qualifier/SoftenMask.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveEvaluation.h"
#include "render/MaskPlane.h"
#include "render/PresentCodes.h"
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
  if (!buildCurveTables(settings))
    return false;
  FrameFacts facts = settleFacts(region, settings);
  LaneKernelCache *const laneCache = chooseKernelCache(facts);
  buildMaskIfSoftened(region, facts, laneCache, workingRow);
  facts.weights = chooseWeightSource(facts);
  if (chooseCodeTable(region, facts, workingRow))
    return true;
  chooseRowKernel(facts, chooseCurvePath(region, facts, workingRow));
  chooseVectorKernel(facts, laneCache);
  return true;
}

// Curve tables, zero-filled so that a curve whose construction fails is evaluated as the
// straight lines between its points rather than from stale memory.
bool FramePlan::buildCurveTables(const CurveCorrectorSettings &settings) {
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
  return true;
}

FramePlan::FrameFacts FramePlan::settleFacts(const FrameRegion &region,
                                             const CurveCorrectorSettings &settings) {
  FrameFacts facts{};
  facts.plainRows = simd::moduleSwitch().plainForced();
  facts.pixels = static_cast<int64_t>(region.width) * static_cast<int64_t>(region.height);
  bool ascending = true;
  for (const CurveRef *curve :
       {&correction_.master, &correction_.red, &correction_.green, &correction_.blue})
    ascending = ascending && (curve->x == nullptr || pointsAscend(curve->x, curve->n));
  facts.evaluated =
      ascending && !facts.plainRows ? CurvePath::EvaluatedAscending : CurvePath::Evaluated;
  // The widest vector rows the processor has, for curves of ascending points.
  facts.widest = facts.plainRows ? simd::Set::Plain : simd::moduleSwitch().chosen();
  // Whether the vector rows can compute this kernel's weights lane by lane, should the
  // weights come from the kernel.
  facts.kernelInLanes = facts.widest != simd::Set::Plain &&
                        facts.evaluated == CurvePath::EvaluatedAscending &&
                        vectorKernelSettings(settings.qualifier, &vectorKernel_);
  facts.mode = outputModeOf(settings.viewMode);
  facts.weights = WeightSource::Kernel;
  return facts;
}

// The kernel cache, where the kernel is costly and the frame big enough for colours to
// repeat: it stands in for the kernel, and rows that compute the kernel lane by lane look it
// up lane by lane (the cache returned; null when they do not). Without room for it the kernel
// is called directly.
LaneKernelCache *FramePlan::chooseKernelCache(const FrameFacts &facts) {
  const QualifierSettings &qualifier = *correction_.qualifier;
  if (!facts.plainRows && kernelCachePays(qualifier.kernelIndex(), facts.pixels) &&
      kernelCache_.take(correction_.kernel, qualifier)) {
    correction_.kernel = kernelCache_.kernel();
    correction_.qualifier = kernelCache_.settings();
  }
  laneCache_ = LaneKernelCache{kernelCache_.entries(), 0, 0};
  return facts.kernelInLanes && laneCache_.entries ? &laneCache_ : nullptr;
}

// Mask pre-pass. Without room for its two planes the weights come from the kernel pixel by
// pixel instead, unsoftened.
void FramePlan::buildMaskIfSoftened(const FrameRegion &region, const FrameFacts &facts,
                                    LaneKernelCache *laneCache, float *workingRow) {
  if (!(correction_.qualifier->soften > 0.0f))
    return;
  FloatBlock scratch;
  std::size_t elements = 0;
  if (maskPlaneElements(region.width, region.height, &elements) && mask_.take(elements, true) &&
      scratch.take(elements, true)) {
    RowCorrection maskCorrection = correction_;
    MaskRowFunction maskRow = &MaskRowFromVUYA;
    if (facts.kernelInLanes) {
      maskCorrection.vectorKernel = &vectorKernel_;
      maskCorrection.kernelCache = laneCache;
      maskRow = vectorMaskRowFor(facts.widest);
    }
    buildSoftenedMask(region, workingRow, maskRow, maskCorrection, mask_.data(), scratch.data());
  } else {
    mask_.release();
  }
}

// Where the weights come from: the softened plane, or the kernel, which is called once for
// the whole frame when it reads no colour.
WeightSource FramePlan::chooseWeightSource(const FrameFacts &facts) {
  if (mask_)
    return WeightSource::Plane;
  if (!facts.plainRows && kernelIgnoresColour(correction_.qualifier->kernelIndex())) {
    correction_.constantWeight = colourFreeWeight(correction_);
    return WeightSource::Constant;
  }
  return WeightSource::Kernel;
}

// The row that evaluates the curves: the widest vector rows for curves of ascending points,
// else the plain row; *set says which.
CorrectRowFunction FramePlan::chooseEvaluatedRow(const FrameFacts &facts, simd::Set *set) const {
  if (facts.evaluated == CurvePath::EvaluatedAscending) {
    if (const CorrectRowFunction row =
            vectorRowFor(facts.widest, facts.mode, facts.weights, facts.evaluated)) {
      *set = facts.widest;
      return row;
    }
  }
  *set = simd::Set::Plain;
  return selectCorrectRow(facts.mode, facts.weights, facts.evaluated);
}

// One weight for every pixel and an output channel that depends on its own input channel
// only (composite or mask): an integer BGRA frame is a lookup per channel.
bool FramePlan::chooseCodeTable(const FrameRegion &region, const FrameFacts &facts,
                                float *workingRow) {
  if (facts.plainRows || facts.weights != WeightSource::Constant ||
      facts.mode == OutputMode::Luma || region.sourceFormat != region.destinationFormat ||
      !codeTablePays(region.sourceFormat, facts.pixels))
    return false;
  simd::Set set = simd::Set::Plain;
  const CorrectRowFunction chainRow = chooseEvaluatedRow(facts, &set);
  // A small frame's table holds only the codes of its region, found afresh for each frame.
  PresentCodes16 present;
  const bool listed = codeListPays(region.sourceFormat, facts.pixels) &&
                      present.find(region.sourcePixels, region.sourceRowBytes, region.width,
                                   region.height, codeListMost());
  if (!codeTable_.build(region.sourceFormat, chainRow, correction_, workingRow, region.width,
                        facts.widest, listed ? present.codes() : nullptr,
                        listed ? present.count() : 0))
    return false;
  route_ = FrameRoute::CodeTable;
  instructionSet_ = set;
  correctRow_ = chainRow;
  return true;
}

// Curve memos for integer sources, unless no pixel is corrected; else the evaluation.
CurvePath FramePlan::chooseCurvePath(const FrameRegion &region, const FrameFacts &facts,
                                     float *workingRow) {
  const bool correctsPixels =
      facts.mode != OutputMode::Mask &&
      (facts.weights != WeightSource::Constant || correction_.constantWeight > kWeightThreshold);
  const CurvePath memoPath = memoPathFor(region.sourceFormat, facts.pixels);
  if (!correctsPixels || facts.plainRows ||
      !memos_.take(memoPath, correction_.red, correction_.green, correction_.blue))
    return facts.evaluated;
  for (int c = 0; c < 3; ++c)
    correction_.memos[c] = memos_.memo(c);
  if (facts.evaluated == CurvePath::EvaluatedAscending)
    memos_.learnCodes(region.sourceFormat, vectorMemoLearnerFor(facts.widest), correction_.master,
                      correction_.red, correction_.green, correction_.blue, workingRow,
                      region.width);
  return memoPath;
}

// The rows' function for the curve path: the memos through the widest vector rows, for any
// curves, the evaluation as chooseEvaluatedRow picks it.
void FramePlan::chooseRowKernel(const FrameFacts &facts, CurvePath curvePath) {
  route_ = FrameRoute::Rows;
  instructionSet_ = simd::Set::Plain;
  if (curvePath == facts.evaluated) {
    correctRow_ = chooseEvaluatedRow(facts, &instructionSet_);
  } else if (const CorrectRowFunction row =
                 vectorRowFor(facts.widest, facts.mode, facts.weights, curvePath)) {
    correctRow_ = row;
    instructionSet_ = facts.widest;
  } else {
    correctRow_ = selectCorrectRow(facts.mode, facts.weights, curvePath);
  }
}

// Weights from the kernel are computed lane by lane where the vector rows can.
void FramePlan::chooseVectorKernel(const FrameFacts &facts, LaneKernelCache *laneCache) {
  if (facts.kernelInLanes && facts.weights == WeightSource::Kernel &&
      instructionSet_ != simd::Set::Plain) {
    correction_.vectorKernel = &vectorKernel_;
    correction_.kernelCache = laneCache;
  }
}

const float *FramePlan::maskRow(int32_t y) const {
  if (!mask_)
    return nullptr;
  return mask_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

} // namespace HXFilter
