// The eight formats' conversions from the 256-bit kernels (RowKernelsAVX2.h), built with the
// target flags of the including translation unit, which defines HX_IMAGING_KERNELS: encoding
// the full-range BGRA formats is one run of values (EncodeAVX2.h).
#pragma once

#include <type_traits>

#include "imaging/EncodeAVX2.h"
#include "imaging/RowKernelsAVX2.h"
#include "imaging/RowsTable.h"

namespace hximaging {
namespace {
namespace wide {

template <class L> constexpr RowSet rowSetOf(int32_t number) {
  RowSet set = vec256::rowSetOf<L>(number);
  if constexpr (std::is_same_v<L, BGRA8Layout> || std::is_same_v<L, BGRA16Layout>)
    set.fromBGRAFloat = &vec256::encodeRow<L>;
  return set;
}

} // namespace wide
} // namespace
} // namespace hximaging
