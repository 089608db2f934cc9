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

// What the rows of one frame share.
struct RowCorrection {
  CurveRef master;
  CurveRef red;
  CurveRef green;
  CurveRef blue;
  QualifierKernel kernel;
  const QualifierSettings *qualifier;
};

enum class OutputMode { Composite, Luma, Mask };

// View mode 2 is luma, 4 the mask, anything else the composite.
OutputMode outputModeOf(int32_t viewMode);

// Corrects width "BGra" working pixels (blue, green, red, alpha) from in into out, which may
// be the same row. weights holds the row's mask weights, or is null when the kernel gives
// each pixel's weight from its own colour.
using CorrectRowFunction = void (*)(const float *in, float *out, const float *weights,
                                    int32_t width, const RowCorrection &correction);

CorrectRowFunction selectCorrectRow(OutputMode mode, bool weightsGiven);

// The kernel's weight for each of width "VUya" working pixels (V, U, Y, alpha). A weight that
// is not finite is stored as 0, so that it cannot spread through the blur.
void MaskRowFromVUYA(const float *in, float *weights, int32_t width,
                     const RowCorrection &correction);

} // namespace HXFilter
