// Transient scratch blocks. Every block is recorded while it is held, so that a release of a
// handle that was never given, or was released already, is recognised and ignored instead of
// corrupting the heap.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "imaging/ImageConversion.h"

namespace hximaging {

namespace {

constexpr std::size_t kBlockAlignment = 16;

std::atomic<int32_t> blocksHeld{0};
std::atomic<int32_t> failCountdown{0};

struct Registry {
  std::mutex lock;
  std::unordered_map<void *, void *> cookieOfHandle;
};

Registry &registry() {
  static Registry r;
  return r;
}

// A block larger than the machine's memory is refused here, before the heap is asked: some
// allocators (a sanitizer's among them) stop the process on such a request instead of
// returning null.
std::size_t largestBlock() {
  static const std::size_t largest = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0)
      return std::size_t{1} << 32;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageBytes);
  }();
  return largest;
}

// True when this call is the one IR_TestFailTransientAllocation asked to fail.
bool injectedFailure() {
  int32_t left = failCountdown.load();
  while (left > 0)
    if (failCountdown.compare_exchange_weak(left, left - 1))
      return left == 1;
  return false;
}

void *allocate(std::size_t byteCount, void **handle, void **releaseCookie,
               std::size_t byteCountAgain) {
  if (injectedFailure() || byteCount == 0 || byteCount != byteCountAgain ||
      byteCount > largestBlock())
    return nullptr;
  void *block = nullptr;
  if (posix_memalign(&block, kBlockAlignment, byteCount) != 0)
    return nullptr;
  // The handle is the block; the cookie is a second value a caller must hand back with it.
  void *cookie = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(block) ^
                                          std::uintptr_t{0x5a5a5a5a5a5a5a5a});
  try {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().cookieOfHandle.emplace(block, cookie);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  blocksHeld.fetch_add(1);
  *handle = block;
  *releaseCookie = cookie;
  return block;
}

} // namespace

} // namespace hximaging

extern "C" {

HX_IMAGING_API void *IR_AllocateTransientMemoryBlock(size_t byteCount, void **handle,
                                                     void **releaseCookie, size_t byteCountAgain) {
  if (handle == nullptr || releaseCookie == nullptr)
    return nullptr;
  *handle = nullptr;
  *releaseCookie = nullptr;
  return hximaging::allocate(byteCount, handle, releaseCookie, byteCountAgain);
}

HX_IMAGING_API void IR_FreeTransientMemoryBlock(void *handle, void *releaseCookie) {
  using namespace hximaging;
  if (handle == nullptr)
    return;
  {
    std::lock_guard<std::mutex> guard(registry().lock);
    auto it = registry().cookieOfHandle.find(handle);
    if (it == registry().cookieOfHandle.end() || it->second != releaseCookie)
      return;
    registry().cookieOfHandle.erase(it);
  }
  std::free(handle);
  blocksHeld.fetch_sub(1);
}

HX_IMAGING_API int32_t IR_TestTransientBlocksHeld(void) {
  return hximaging::blocksHeld.load();
}

HX_IMAGING_API void IR_TestFailTransientAllocation(int32_t k) {
  hximaging::failCountdown.store(k > 0 ? k : 0);
}

} // extern "C"
