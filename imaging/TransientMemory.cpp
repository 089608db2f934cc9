// Transient scratch blocks. Every block is recorded while it is held, so that a release of a
// handle that was never given, or was released already, is recognised and ignored instead of
// corrupting the heap. Released blocks are kept for the next requests of about their size:
// an effect asks for the same few large blocks on every frame, and handing each back to the
// heap made the allocator return and fetch the memory from the kernel every time.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "imaging/ImageConversion.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is out of bounds until it is handed out again, as a freed one would be.
#define HX_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define HX_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define HX_POISON(address, bytes) ((void)(address), (void)(bytes))
#define HX_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace hximaging {

namespace {

constexpr std::size_t kBlockAlignment = 16;
// What the kept blocks may hold in all, and how many of them: enough for several threads'
// blur buffers of a 4K frame, little beside the frames themselves.
constexpr std::size_t kKeptBytesLimit = std::size_t{256} << 20;
constexpr std::size_t kKeptBlocksLimit = 64;

std::atomic<int32_t> blocksHeld{0};
std::atomic<int32_t> failCountdown{0};

struct HeldBlock {
  void *cookie;
  std::size_t capacity;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<void *, HeldBlock> held; // by handle
  std::multimap<std::size_t, void *> kept;    // released blocks, by capacity
  std::size_t keptBytes = 0;

  ~Registry() {
    for (auto &[capacity, block] : kept) {
      HX_UNPOISON(block, capacity);
      std::free(block);
    }
  }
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

// A kept block of at least byteCount bytes and at most twice as many, taken out of the
// pool; null when there is none. Called with the lock held.
void *takeKept(Registry &r, std::size_t byteCount, std::size_t &capacity) {
  auto it = r.kept.lower_bound(byteCount);
  if (it == r.kept.end() || it->first / 2 > byteCount)
    return nullptr;
  void *block = it->second;
  capacity = it->first;
  r.keptBytes -= capacity;
  r.kept.erase(it);
  return block;
}

// Keeps a released block, making room by giving kept ones back to the heap; a block above
// the whole limit goes back at once. Called with the lock held; the blocks to free are
// handed back in evicted, to be freed once the lock is let go.
void keep(Registry &r, void *block, std::size_t capacity, void *(&evicted)[kKeptBlocksLimit + 1],
          std::size_t &evictedCount) {
  if (capacity > kKeptBytesLimit) {
    evicted[evictedCount++] = block;
    return;
  }
  const auto evict = [&](std::multimap<std::size_t, void *>::iterator it) {
    r.keptBytes -= it->first;
    HX_UNPOISON(it->second, it->first);
    evicted[evictedCount++] = it->second;
    r.kept.erase(it);
  };
  // Over the bytes the largest go, the cheapest to lose are the smallest.
  while (!r.kept.empty() && r.keptBytes + capacity > kKeptBytesLimit)
    evict(std::prev(r.kept.end()));
  while (r.kept.size() >= kKeptBlocksLimit)
    evict(r.kept.begin());
  r.kept.emplace(capacity, block);
  r.keptBytes += capacity;
  HX_POISON(block, capacity);
}

void *cookieFor(void *block) {
  return reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(block) ^
                                  std::uintptr_t{0x5a5a5a5a5a5a5a5a});
}

void *allocate(std::size_t byteCount, void **handle, void **releaseCookie,
               std::size_t byteCountAgain) {
  if (injectedFailure() || byteCount == 0 || byteCount != byteCountAgain ||
      byteCount > largestBlock())
    return nullptr;
  Registry &r = registry();
  void *block = nullptr;
  std::size_t capacity = byteCount;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    block = takeKept(r, byteCount, capacity);
  }
  if (block != nullptr) {
    HX_UNPOISON(block, byteCount); // the rest of a larger block stays out of bounds
  } else if (posix_memalign(&block, kBlockAlignment, byteCount) != 0) {
    return nullptr;
  }
  // The handle is the block; the cookie is a second value a caller must hand back with it.
  void *cookie = cookieFor(block);
  try {
    std::lock_guard<std::mutex> guard(r.lock);
    r.held.emplace(block, HeldBlock{cookie, capacity});
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  blocksHeld.fetch_add(1);
  *handle = block;
  *releaseCookie = cookie;
  return block;
}

void release(void *handle, void *releaseCookie) {
  Registry &r = registry();
  void *evicted[kKeptBlocksLimit + 1];
  std::size_t evictedCount = 0;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.held.find(handle);
    if (it == r.held.end() || it->second.cookie != releaseCookie)
      return;
    const std::size_t capacity = it->second.capacity;
    r.held.erase(it);
    try {
      keep(r, handle, capacity, evicted, evictedCount);
    } catch (...) {
      evicted[evictedCount++] = handle; // no room to record it: the heap takes it back
    }
  }
  for (std::size_t i = 0; i < evictedCount; ++i)
    std::free(evicted[i]);
  blocksHeld.fetch_sub(1);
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
  if (handle == nullptr)
    return;
  hximaging::release(handle, releaseCookie);
}

HX_IMAGING_API int32_t IR_TestTransientBlocksHeld(void) {
  return hximaging::blocksHeld.load();
}

HX_IMAGING_API int32_t IR_TestTransientBlocksKept(size_t *bytes) {
  std::lock_guard<std::mutex> guard(hximaging::registry().lock);
  if (bytes != nullptr)
    *bytes = hximaging::registry().keptBytes;
  return int32_t(hximaging::registry().kept.size());
}

HX_IMAGING_API void IR_TestFailTransientAllocation(int32_t k) {
  hximaging::failCountdown.store(k > 0 ? k : 0);
}

} // extern "C"
