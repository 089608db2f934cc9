// The vector rows of each instruction set (VectorRows.h, built once per set), and the choice
// of one for a frame. Each set's rows need points in ascending X: frames with other curves
// keep the plain rows.
#pragma once

#include "render/CorrectRow.h"
#include "render/InstructionSet.h"

namespace HXFilter {

namespace baseline {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights);
}
namespace avx2 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights);
}
namespace avx512 {
CorrectRowFunction selectVectorRow(OutputMode mode, WeightSource weights);
}

// The row of the set for the mode and weights; null for InstructionSet::Plain.
CorrectRowFunction vectorRowFor(InstructionSet set, OutputMode mode, WeightSource weights);

} // namespace HXFilter
