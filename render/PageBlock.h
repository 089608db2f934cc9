// Memory mapped straight from the system, for blocks that outlive a frame (the code tables a
// thread keeps). Held, such a block pins no heap of the allocator's: one kept in the middle of
// a thread's heap would keep every block freed below it resident, and a batch of large
// pictures would pay for the heaps of every thread that ever rendered. Taking never throws.
#pragma once

#include <cstddef>

namespace HXFilter {

class PageBlock {
public:
  PageBlock() = default;
  ~PageBlock() { release(); }
  PageBlock(const PageBlock &) = delete;
  PageBlock &operator=(const PageBlock &) = delete;

  // At least bytes of zeroed, page-aligned memory in place of any block held before, or the
  // block held already when it is that large; false, with none held, when the system has none.
  bool take(std::size_t bytes);
  void release();

  void *data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

private:
  void *data_ = nullptr;
  std::size_t bytes_ = 0;
};

} // namespace HXFilter
