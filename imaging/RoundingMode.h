// Whether SSE arithmetic rounds to nearest, ties to even. The single-precision encoders are
// exact only in that mode; a host may have set another, which the plain kernels then follow,
// so the encoders read the mode once per row and keep to double outside it.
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
