/*
 * Keeps pictures in a list ordered by last use, with a running byte total that must change along
 * with the list.
 */
#include "apps/rgbcurves/serve/ScaledCache.h"

namespace rgbcurves::serve {

std::shared_ptr<const Picture> ScaledCache::find(int width) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->first == width) {
      // Splicing relinks the node without copying it, so the iterator is still valid for the
      // return below.
      entries_.splice(entries_.begin(), entries_, it);
      return it->second;
    }
  return nullptr;
}

void ScaledCache::keep(int width, std::shared_ptr<const Picture> picture) {
  const std::size_t size = picture->pixels.size();
  if (size > budget_)
    return;
  while (!entries_.empty() && bytes_ + size > budget_) {
    bytes_ -= entries_.back().second->pixels.size();
    entries_.pop_back();
  }
  entries_.emplace_front(width, std::move(picture));
  bytes_ += size;
}

void ScaledCache::clear() {
  entries_.clear();
  bytes_ = 0;
}

} // namespace rgbcurves::serve
