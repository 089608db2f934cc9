// The plain kernels of the eight formats: the loops as written, for the compiler to vectorise
// for the baseline.
#include "imaging/RowKernels.h"
#include "imaging/RowsTable.h"

namespace hximaging {

const RowSetTable kPlainRowSets = {HX_IMAGING_ROW_SETS(hximaging)};

} // namespace hximaging
