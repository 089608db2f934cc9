// The row kernels the fast path takes: the SSE2 twins where the processor has them, else the
// plain ones.
#pragma once

#include "imaging/RowKernels.h"
#include "imaging/RowKernelsSSE2.h"

namespace hximaging {

#if defined(__SSE2__)
namespace fast = sse2;
#else
namespace fast = hximaging;
#endif

} // namespace hximaging
