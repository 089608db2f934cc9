// The row kernels the fast path takes: the SSE2 twins where the processor has them, else the
// plain ones.
#pragma once

#include "imaging/KernelNamespace.h"

#include "imaging/RowKernels.h"
#include "imaging/RowKernelsSSE2.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

#if defined(__SSE2__)
namespace fast = sse2;
#else
namespace fast = hximaging;
#endif

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
