// Scaled copies of the source by width, the most recently used kept within a byte budget:
// a page resized many times, or a client asking for many widths, holds at most the budget.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <utility>

#include "apps/rgbcurves/pictures/Picture.h"

namespace rgbcurves::serve {

class ScaledCache {
public:
  explicit ScaledCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

  std::shared_ptr<const Picture> find(int width);
  // Drops the least recently used until the budget holds; a picture over the budget by
  // itself is not kept.
  void keep(int width, std::shared_ptr<const Picture> picture);
  void clear();
  std::size_t bytes() const { return bytes_; }

private:
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<std::pair<int, std::shared_ptr<const Picture>>> entries_; // newest first
};

} // namespace rgbcurves::serve
