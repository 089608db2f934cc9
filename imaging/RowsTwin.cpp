// The vector twins of the eight formats' conversions (VectorRowKernels.h), built once per
// instruction set with that set's flags alone; RowSelection.cpp picks among them.
#include "imaging/RowsTable.h"
#include "imaging/VectorRowKernels.h"

namespace hximaging::twins::RGBCURVES_SIMD_NS {

extern const RowSetTable kRowSets;
const RowSetTable kRowSets = {HX_IMAGING_ROW_SETS(vec)};

} // namespace hximaging::twins::RGBCURVES_SIMD_NS
