// Whether SSE arithmetic rounds to nearest, ties to even. The single-precision encoders and the
// split-reciprocal decoders give the plain kernels' bits only in that mode; a host may have set
// another, which the plain kernels then follow, so the twins read the mode once per row and keep
// to the plain kernels' arithmetic (double, division) outside it.
#pragma once

#include "imaging/KernelNamespace.h"

#include <xmmintrin.h>

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

inline bool roundsToNearest() {
  return (_mm_getcsr() & _MM_ROUND_MASK) == _MM_ROUND_NEAREST;
}

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
