// Scratch memory for one call: blocks up to kStackScratchBytes live in a buffer on the
// caller's stack; larger ones come from the host's transient memory and are released when the
// owner goes out of scope, on every path.
#pragma once

#include <cstddef>

#include "imaging/ImageConversion.h"

namespace HXFilter {

inline constexpr std::size_t kStackScratchBytes = 0x40000; // 262,144

// The caller's stack buffer.
struct alignas(16) StackScratch {
  unsigned char bytes[kStackScratchBytes];
};

class ScratchMemory {
public:
  // byteCount 0 gives no block (data() is null). Beyond the stack buffer, a transient block;
  // data() is null when the host has none to give.
  ScratchMemory(std::size_t byteCount, StackScratch &stack) {
    if (byteCount == 0)
      return;
    if (byteCount <= kStackScratchBytes) {
      data_ = stack.bytes;
      return;
    }
    data_ = IR_AllocateTransientMemoryBlock(byteCount, &handle_, &cookie_, byteCount);
    if (data_ == nullptr && handle_ != nullptr)
      release();
  }
  ~ScratchMemory() { release(); }
  ScratchMemory(const ScratchMemory &) = delete;
  ScratchMemory &operator=(const ScratchMemory &) = delete;

  void *data() const { return data_; }
  bool fromHost() const { return handle_ != nullptr; }

private:
  void release() {
    if (handle_ != nullptr)
      IR_FreeTransientMemoryBlock(handle_, cookie_);
    handle_ = nullptr;
    cookie_ = nullptr;
    data_ = nullptr;
  }
  void *data_ = nullptr;
  void *handle_ = nullptr;
  void *cookie_ = nullptr;
};

} // namespace HXFilter
