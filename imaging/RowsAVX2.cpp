// The twins built with this file's own target flags (AVX2); chosen only on a processor that
// has the set. Eight pixels at a time (Rows256Table.h).
#define HX_IMAGING_KERNELS avx2
#include "imaging/Rows256Table.h"

namespace hximaging {

const RowSet kAVX2RowSets[kRowSetCount] = HX_IMAGING_ROW_SETS(wide);

} // namespace hximaging
