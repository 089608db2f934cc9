#include "render/KernelCache.h"

#include <bit>
#include <cstddef>
#include <new>
#include <type_traits>

namespace HXFilter {

// cachedKernel finds its cache from the address of the settings it is handed.
static_assert(std::is_standard_layout_v<CachedKernelSettings> &&
              offsetof(CachedKernelSettings, qualifier) == 0);

// The keys mixed by odd multipliers, the top bits taken.
std::size_t kernelCacheSlot(uint32_t k0, uint32_t k1, uint32_t k2) {
  uint32_t h = (k0 * 0x9E3779B1u) ^ (k1 * 0x85EBCA77u) ^ (k2 * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h >> (32 - kKernelCacheIndexBits);
}

bool kernelCachePays(uint32_t kernelIndex, int64_t pixels) {
  // Below about two pixels per entry, emptying the table costs about what the hits save.
  return (kernelIndex & SkipHue) == 0 && pixels > 2 * static_cast<int64_t>(kKernelCacheEntries);
}

float cachedKernel(const float *luma, const float *cb, const float *cr,
                   const QualifierSettings *settings) {
  const auto *cached = reinterpret_cast<const CachedKernelSettings *>(settings);
  const uint32_t k0 = std::bit_cast<uint32_t>(*luma);
  const uint32_t k1 = std::bit_cast<uint32_t>(*cb);
  const uint32_t k2 = std::bit_cast<uint32_t>(*cr);
  if (k0 == kKernelCacheEmptyKey || k1 == kKernelCacheEmptyKey || k2 == kKernelCacheEmptyKey)
    return cached->kernel(luma, cb, cr, settings);
  KernelCacheEntry &entry = cached->entries[kernelCacheSlot(k0, k1, k2)];
  if (entry.key[0] == k0 && entry.key[1] == k1 && entry.key[2] == k2)
    return std::bit_cast<float>(entry.weight);
  const float w = cached->kernel(luma, cb, cr, settings);
  // The weight is kept as its bits, so that a NaN comes back with its payload.
  entry = KernelCacheEntry{{k0, k1, k2}, std::bit_cast<uint32_t>(w)};
  return w;
}

bool KernelCache::take(QualifierKernel kernel, const QualifierSettings &settings) {
  release();
  KernelCacheEntry *entries = new (std::nothrow) KernelCacheEntry[kKernelCacheEntries];
  if (entries == nullptr)
    return false;
  for (std::size_t i = 0; i < kKernelCacheEntries; ++i)
    entries[i] =
        KernelCacheEntry{{kKernelCacheEmptyKey, kKernelCacheEmptyKey, kKernelCacheEmptyKey}, 0};
  settings_ = CachedKernelSettings{settings, kernel, entries};
  return true;
}

void KernelCache::release() {
  delete[] settings_.entries;
  settings_.entries = nullptr;
}

} // namespace HXFilter
