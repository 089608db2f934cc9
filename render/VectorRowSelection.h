// The vector rows of each instruction set (VectorRows.h, built once per set), and the choice
// of one for a frame. Each set's rows evaluate curves of points in ascending X only
// (CurvePath::EvaluatedAscending); the memo paths take any curves.
#pragma once

#include "render/CorrectRow.h"
#include "render/InstructionSet.h"

namespace HXFilter {

namespace baseline {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
}
namespace avx2 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
}
namespace avx512 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights, CurvePath curves);
}

// The row of the set for the mode, weights and curve path; null for InstructionSet::Plain and
// for CurvePath::Evaluated.
CorrectRowFunction vectorRowFor(InstructionSet set, OutputMode mode, WeightSource weights,
                                CurvePath curves);

} // namespace HXFilter
