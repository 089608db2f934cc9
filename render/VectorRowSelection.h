// The vector rows of each instruction set (VectorRows.h, built once per set), and the choice
// of one for a frame. Each set's rows evaluate curves of points in ascending X only
// (CurvePath::EvaluatedAscending); the memo paths take any curves.
#pragma once

#include <cstddef>

#include "render/CorrectRow.h"
#include "render/CurveMemo.h"
#include "simd/InstructionSet.h"

namespace HXFilter {

// MaskRowFromVUYA with the weights computed lane by lane (RowCorrection::vectorKernel).
using MaskRowFunction = void (*)(const float *in, float *weights, int32_t width,
                                 const RowCorrection &correction);

// The entry points of one set's vector rows.
struct VectorRowTwin {
  int32_t lanes; // pixels per group
  CorrectRowFunction (*selectVectorRow)(OutputMode mode, WeightSource weights, CurvePath curves);
  CurveMemoLearner learnMemoValues;
  MaskRowFunction maskRowFromVUYA;
  // y[i], x[i] → atan2f(y[i], x[i]) for i < n, in the set's lanes (VectorArcTangentCheck.h).
  void (*arcTangents)(const float *y, const float *x, float *out, std::size_t n);
};

// Null for simd::Set::Plain and for a set this architecture does not build.
const VectorRowTwin *vectorRowTwin(simd::Set set);

// The row of the set for the mode, weights and curve path; null for simd::Set::Plain and for
// CurvePath::Evaluated.
CorrectRowFunction vectorRowFor(simd::Set set, OutputMode mode, WeightSource weights,
                                CurvePath curves);

// The memo learner of the set (a CurveMemoLearner, for curves of ascending points); null for
// simd::Set::Plain.
CurveMemoLearner vectorMemoLearnerFor(simd::Set set);

// The set's mask row; MaskRowFromVUYA itself for simd::Set::Plain.
MaskRowFunction vectorMaskRowFor(simd::Set set);

} // namespace HXFilter
