#include "render/VectorRowSelection.h"

namespace HXFilter {

CorrectRowFunction vectorRowFor(InstructionSet set, OutputMode mode, WeightSource weights,
                                CurvePath curves) {
  switch (set) {
  case InstructionSet::Baseline:
    return baseline::selectVectorRow(mode, weights, curves);
  case InstructionSet::AVX2:
    return avx2::selectVectorRow(mode, weights, curves);
  case InstructionSet::AVX512:
    return avx512::selectVectorRow(mode, weights, curves);
  case InstructionSet::Plain:
    break;
  }
  return nullptr;
}

CurveMemoLearner vectorMemoLearnerFor(InstructionSet set) {
  switch (set) {
  case InstructionSet::Baseline:
    return &baseline::learnMemoValues;
  case InstructionSet::AVX2:
    return &avx2::learnMemoValues;
  case InstructionSet::AVX512:
    return &avx512::learnMemoValues;
  case InstructionSet::Plain:
    break;
  }
  return nullptr;
}

MaskRowFunction vectorMaskRowFor(InstructionSet set) {
  switch (set) {
  case InstructionSet::Baseline:
    return &baseline::maskRowFromVUYA;
  case InstructionSet::AVX2:
    return &avx2::maskRowFromVUYA;
  case InstructionSet::AVX512:
    return &avx512::maskRowFromVUYA;
  case InstructionSet::Plain:
    break;
  }
  return &MaskRowFromVUYA;
}

} // namespace HXFilter
