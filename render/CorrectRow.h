// The per-row work of the row pipeline: each function takes one row of float working pixels
// and does everything a pixel needs, so that a vectorised twin can replace a whole row at
// once. Which function runs is chosen once per frame, so the loops hold no test on the
// settings.
#pragma once

#include <cstdint>

#include "qualifier/QualifierSettings.h"

namespace HXFilter {

// One curve as the evaluation reads it: its slots, its second derivatives, its point count.
struct CurveRef {
  const float *x;
  const float *y;
  const float *d;
  int32_t n;
};

// Pixels whose weight is at most this are left as they are (a NaN weight too).
inline constexpr float kWeightThreshold = 0.001f;

struct VectorKernelSettings;
struct LaneKernelCache;

// What the rows of one frame share.
struct RowCorrection {
  CurveRef master;
  CurveRef red;
  CurveRef green;
  CurveRef blue;
  QualifierKernel kernel;
  const QualifierSettings *qualifier;
  // Every pixel's weight when it comes from WeightSource::Constant.
  float constantWeight = 0.0f;
  // The curve memos of red, green and blue (see CurveMemo.h), for the memo paths only; two
  // channels may share one.
  float *memos[3] = {nullptr, nullptr, nullptr};
  // For the vector rows: the kernel's weights lane by lane (VectorKernelSettings.h), the hue
  // test among them where the load-time check passed the vector arc tangent; null to call the
  // kernel per pixel. The plain rows never read it.
  const VectorKernelSettings *vectorKernel = nullptr;
  // For the vector rows with vectorKernel: the frame's kernel cache (KernelCache.h), looked up
  // and filled lane by lane while it pays; null to compute every weight.
  LaneKernelCache *kernelCache = nullptr;
};

enum class OutputMode { Composite, Luma, Mask };

// View mode 2 is luma, 4 the mask, anything else the composite.
OutputMode outputModeOf(int32_t viewMode);

enum class WeightSource {
  Kernel,   // the kernel, from each pixel's luma and chroma
  Plane,    // the softened mask plane, one weight per pixel
  Constant, // constantWeight: the kernel tests none of hue, saturation and luma
};

// How a corrected pixel's channels go through their curves. The memo paths give the same
// bits as the evaluation; they only pay off where working values repeat, as the codes of an
// integer source do.
enum class CurvePath {
  Evaluated,          // the six curve evaluations
  EvaluatedAscending, // the same, every curve's points in ascending X (PointOrder::Ascending)
  Memo8,              // memos of 256 slots, one per code of an 8-bit channel
  Memo16,             // memos of 65,536 slots, one per code of a 16-bit channel
};

// Corrects width "BGra" working pixels (blue, green, red, alpha) from in into out, which may
// be the same row. weights holds the row's mask weights for WeightSource::Plane and is not
// read otherwise.
using CorrectRowFunction = void (*)(const float *in, float *out, const float *weights,
                                    int32_t width, const RowCorrection &correction);

CorrectRowFunction selectCorrectRow(OutputMode mode, WeightSource weights, CurvePath curves);

// A channel's value through its memo as the plain rows of a memo path (CurvePath::Memo8 or
// Memo16) take it, learning the value's slot on a miss. The vector rows hand it the lanes
// their own lookup does not answer, so that every lane has the plain rows' bits.
float memoisedCurveValue(CurvePath path, float *memo, const CurveRef &channel,
                         const CurveRef &master, float value);

// Whether the kernel gives every pixel the same weight: it tests none of hue, saturation and
// luma, so it reads no colour at all.
bool kernelIgnoresColour(uint32_t kernelIndex);

// The weight such a kernel gives every pixel, for RowCorrection::constantWeight.
float colourFreeWeight(const RowCorrection &correction);

// The kernel's weight for each of width "VUya" working pixels (V, U, Y, alpha). A weight that
// is not finite is stored as 0, so that it cannot spread through the blur.
void MaskRowFromVUYA(const float *in, float *weights, int32_t width,
                     const RowCorrection &correction);

} // namespace HXFilter
