/*
 * Finds an instruction set's entry in a constant table and hands out its functions. Every choice
 * goes through vectorRowTwin; without an entry, the row and the memo learner come back null, while
 * the mask row falls back to the plain function.
 */
#include "render/VectorRowSelection.h"

#include "simd/Twins.h"

namespace HXFilter {

RGBCURVES_SIMD_DECLARE_TWINS(VectorRowTwin, kVectorRowTwin)

namespace {

const simd::Twin<VectorRowTwin> kTwins[] =
    RGBCURVES_SIMD_TWINS(VectorRowTwin, HXFilter, kVectorRowTwin);

} // namespace

const VectorRowTwin *vectorRowTwin(simd::Set set) {
  return simd::twinFor(kTwins, set);
}

CorrectRowFunction vectorRowFor(simd::Set set, OutputMode mode, WeightSource weights,
                                CurvePath curves) {
  const VectorRowTwin *twin = vectorRowTwin(set);
  // A set with an entry can still give null here, as its selectVectorRow refuses
  // CurvePath::Evaluated.
  return twin != nullptr ? twin->selectVectorRow(mode, weights, curves) : nullptr;
}

CurveMemoLearner vectorMemoLearnerFor(simd::Set set) {
  const VectorRowTwin *twin = vectorRowTwin(set);
  return twin != nullptr ? twin->learnMemoValues : nullptr;
}

MaskRowFunction vectorMaskRowFor(simd::Set set) {
  const VectorRowTwin *twin = vectorRowTwin(set);
  return twin != nullptr ? twin->maskRowFromVUYA : &MaskRowFromVUYA;
}

} // namespace HXFilter
