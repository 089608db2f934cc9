// The vector rows (VectorRows.h) built once per instruction set with that set's flags alone.
#include "render/VectorRows.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

extern const VectorRowTwin kVectorRowTwin;
const VectorRowTwin kVectorRowTwin = {kLanes, &selectVectorRow, &learnMemoValues, &maskRowFromVUYA,
                                      &arcTangents};

} // namespace HXFilter::RGBCURVES_SIMD_NS
