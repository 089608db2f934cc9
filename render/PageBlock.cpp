/*
 * Maps private anonymous pages on demand and unmaps them on release; a request that fits the held
 * block gets it back with its old contents, not zeroed again.
 */
#include "render/PageBlock.h"

#include <sys/mman.h>

namespace HXFilter {

bool PageBlock::take(std::size_t bytes) {
  if (data_ != nullptr && bytes <= bytes_)
    return true;
  release();
  if (bytes == 0)
    return false;
  void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return false;
  data_ = mapped;
  bytes_ = bytes;
  return true;
}

void PageBlock::release() {
  if (data_ != nullptr)
    munmap(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

} // namespace HXFilter
