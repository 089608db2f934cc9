#include "render/VectorRowSelection.h"

namespace HXFilter {

CorrectRowFunction vectorRowFor(InstructionSet set, [[maybe_unused]] OutputMode mode,
                                [[maybe_unused]] WeightSource weights,
                                [[maybe_unused]] CurvePath curves) {
#if defined(__x86_64__)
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
#else
  (void)set; // the vector rows are x86's
#endif
  return nullptr;
}

CurveMemoLearner vectorMemoLearnerFor(InstructionSet set) {
#if defined(__x86_64__)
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
#else
  (void)set; // the vector rows are x86's
#endif
  return nullptr;
}

MaskRowFunction vectorMaskRowFor(InstructionSet set) {
#if defined(__x86_64__)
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
#else
  (void)set; // the vector rows are x86's
#endif
  return &MaskRowFromVUYA;
}

} // namespace HXFilter
