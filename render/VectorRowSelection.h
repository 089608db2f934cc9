// The vector rows of each instruction set (VectorRows.h, built once per set), and the choice
// of one for a frame. Each set's rows evaluate curves of points in ascending X only
// (CurvePath::EvaluatedAscending); the memo paths take any curves.
#pragma once

#include "render/CorrectRow.h"
#include "render/CurveMemo.h"
#include "render/InstructionSet.h"

namespace HXFilter {

namespace baseline {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
void learnMemoValues(CurvePath path, float *memo, const CurveRef &channel, const CurveRef &master,
                     const float *values, int32_t stride, int32_t count);
} // namespace baseline
namespace avx2 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
void learnMemoValues(CurvePath path, float *memo, const CurveRef &channel, const CurveRef &master,
                     const float *values, int32_t stride, int32_t count);
} // namespace avx2
namespace avx512 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
void learnMemoValues(CurvePath path, float *memo, const CurveRef &channel, const CurveRef &master,
                     const float *values, int32_t stride, int32_t count);
} // namespace avx512

// The row of the set for the mode, weights and curve path; null for InstructionSet::Plain and
// for CurvePath::Evaluated.
CorrectRowFunction vectorRowFor(InstructionSet set, OutputMode mode, WeightSource weights,
                                CurvePath curves);

// The memo learner of the set (a CurveMemoLearner, for curves of ascending points); null for
// InstructionSet::Plain.
CurveMemoLearner vectorMemoLearnerFor(InstructionSet set);

// MaskRowFromVUYA with the weights computed lane by lane (RowCorrection::vectorKernel).
using MaskRowFunction = void (*)(const float *in, float *weights, int32_t width,
                                 const RowCorrection &correction);
namespace baseline {
void maskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c);
}
namespace avx2 {
void maskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c);
}
namespace avx512 {
void maskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c);
}

// The set's mask row; MaskRowFromVUYA itself for InstructionSet::Plain.
MaskRowFunction vectorMaskRowFor(InstructionSet set);

} // namespace HXFilter
