// The SSE2 twins, which every x86-64 processor runs; the plain kernels elsewhere.
#include "imaging/FastRowKernels.h"
#include "imaging/RowsTable.h"

namespace hximaging {

const RowSet kBaselineRowSets[kRowSetCount] = HX_IMAGING_ROW_SETS(fast);

} // namespace hximaging
