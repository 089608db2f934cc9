// An exact memo of kernel weights for one frame. A kernel is a pure function of the three
// floats it reads and the frame's qualifier settings, so an entry that holds exactly the bits
// of a pixel's luma, Cb and Cr holds exactly the weight the kernel would give it: the cache
// gives the kernel's bits by construction, NaN payloads included. Direct-mapped: a pixel
// whose entry holds other bits calls the kernel and takes the entry over.
//
// The cache stands in for the kernel itself (cachedKernel, with settings that lead to the
// cache), so the rows that call it are the very functions that call the plain kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qualifier/QualifierSettings.h"

namespace HXFilter {

// Three keys (the bits of luma, Cb, Cr) and the weight's bits: 16 bytes.
struct KernelCacheEntry {
  uint32_t key[3];
  uint32_t weight;
};

inline constexpr int kKernelCacheIndexBits = 16;
inline constexpr std::size_t kKernelCacheEntries = std::size_t{1} << kKernelCacheIndexBits;

// The keys of an empty entry. A pixel with this pattern in any of its three values bypasses
// the cache, so an empty entry never answers.
inline constexpr uint32_t kKernelCacheEmptyKey = 0xFFFFFFFFu; // a negative NaN

// Whether a frame's kernel is worth caching: it makes the hue test (the arc tangent that
// dominates its cost) and the frame has clearly more pixels than the cache has entries.
bool kernelCachePays(uint32_t kernelIndex, int64_t pixels);

// The entry of the bits of luma, Cb and Cr, below kKernelCacheEntries.
std::size_t kernelCacheSlot(uint32_t k0, uint32_t k1, uint32_t k2);

// The settings cachedKernel is handed: a copy of the frame's own first, which the kernel
// reads as it would read those, then the kernel and the cache's entries.
struct CachedKernelSettings {
  QualifierSettings qualifier;
  QualifierKernel kernel;
  KernelCacheEntry *entries;
};

// A QualifierKernel whose settings are the qualifier member of a CachedKernelSettings: the
// weight from the entry of the three values when it holds their bits, else from the kernel.
float cachedKernel(const float *luma, const float *cb, const float *cr,
                   const QualifierSettings *settings);

// The cache as the vector rows use it: the entries, and how many pixels it has been asked for
// so far in the frame, and how many of those were in groups of lanes it answered whole. Pixels,
// not groups, so that the judgement is the same at every lane width. Where the frame's colours
// rarely repeat, looking up costs more than computing; rows then stop asking
// (laneCacheStillPays).
struct LaneKernelCache {
  KernelCacheEntry *entries = nullptr;
  int64_t asked = 0;
  int64_t answered = 0;
};

// The pixels rows ask the cache for before they judge it: as many as it has entries.
inline constexpr int64_t kLaneCachePixelsToJudgeBy = static_cast<int64_t>(kKernelCacheEntries);

// Whether rows should go on asking the cache: yes until enough pixels have been asked to
// judge, then while it answers at least half of them in whole groups.
inline bool laneCacheStillPays(const LaneKernelCache &cache) {
  return cache.asked < kLaneCachePixelsToJudgeBy || 2 * cache.answered >= cache.asked;
}

// The cache of one frame, every entry empty when taken. Taking never throws.
class KernelCache {
public:
  KernelCache() = default;
  ~KernelCache() { release(); }
  KernelCache(const KernelCache &) = delete;
  KernelCache &operator=(const KernelCache &) = delete;

  // Empty entries for the kernel with the settings, in place of any held before; false, with
  // none held, when the heap has no room.
  bool take(QualifierKernel kernel, const QualifierSettings &settings);
  void release();

  explicit operator bool() const { return settings_.entries != nullptr; }
  // What to call in place of the kernel and its settings, while the cache is held.
  QualifierKernel kernel() const { return &cachedKernel; }
  const QualifierSettings *settings() const { return &settings_.qualifier; }
  // The entries themselves, for rows that look them up lane by lane.
  KernelCacheEntry *entries() const { return settings_.entries; }

private:
  CachedKernelSettings settings_{};
};

} // namespace HXFilter
