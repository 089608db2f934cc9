#include "render/FloatBlock.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace HXFilter {

namespace {
// Counts down to the take that a test wants to fail; 0 when none is wanted. Lock-free, and
// left alone by everything but tests.
std::atomic<int32_t> failCountdown{0};

bool testWantsFailure() {
  int32_t k = failCountdown.load(std::memory_order_relaxed);
  while (k > 0) {
    if (failCountdown.compare_exchange_weak(k, k - 1, std::memory_order_relaxed))
      return k == 1;
  }
  return false;
}
} // namespace

bool FloatBlock::take(std::size_t count, bool zeroFill) {
  release();
  if (testWantsFailure() || count > SIZE_MAX / sizeof(float))
    return false;
  // new[] of zero elements still gives a distinct, valid address.
  data_ = new (std::nothrow) float[count];
  if (data_ != nullptr && zeroFill && count != 0)
    std::memset(data_, 0, count * sizeof(float));
  return data_ != nullptr;
}

void FloatBlock::release() {
  delete[] data_;
  data_ = nullptr;
}

void RenderTestFailFloatBlock(int32_t k) {
  failCountdown.store(k > 0 ? k : 0, std::memory_order_relaxed);
}

} // namespace HXFilter
