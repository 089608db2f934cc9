// The one switch that forces the plain path everywhere: the conversion library's plain row
// kernels and the effect's plain rows (the effect asks the library). Tests and benchmarks
// flip it to show that the fast paths give the same bits; nothing reads it from outside the
// process, so a library that reads no environment stays that way.
#include <atomic>

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"

namespace hximaging {

std::atomic<int32_t> forced{0};

bool plainPathForced() {
  return forced.load(std::memory_order_relaxed) != 0;
}

} // namespace hximaging

extern "C" HX_IMAGING_API void IR_TestForcePlainPath(int32_t force) {
  hximaging::forced.store(force != 0 ? 1 : 0, std::memory_order_relaxed);
}

extern "C" HX_IMAGING_API int32_t IR_TestPlainPathForced(void) {
  return hximaging::plainPathForced() ? 1 : 0;
}
