#include "render/PlainRows.h"

#include <atomic>

namespace HXFilter {

namespace {
std::atomic<bool> forced{false};
} // namespace

void RenderTestForcePlainRows(bool force) {
  forced.store(force, std::memory_order_relaxed);
}

bool plainRowsForced() {
  return forced.load(std::memory_order_relaxed);
}

} // namespace HXFilter
