// Heap blocks of floats taken for one frame (curve tables, spline scratch, mask planes).
// Taking one never throws: a block that cannot be had is simply empty, and the caller goes
// on without the step that needed it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HXFilter {

class FloatBlock {
public:
  FloatBlock() = default;
  ~FloatBlock() { release(); }
  FloatBlock(const FloatBlock &) = delete;
  FloatBlock &operator=(const FloatBlock &) = delete;

  // Takes count floats, zero-filled when asked, in place of any block held before. False,
  // with the block empty, when the heap has none to give.
  bool take(std::size_t count, bool zeroFill);
  void release();

  float *data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

private:
  float *data_ = nullptr;
};

// For tests: the k-th next FloatBlock::take (k >= 1) fails; 0 cancels.
void RenderTestFailFloatBlock(int32_t k);

} // namespace HXFilter
