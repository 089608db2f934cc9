// The 16-bit codes a "Bgra" region holds in any of its channels: a frame of few pixels, or one
// made from 8-, 10- or 12-bit video, holds far fewer codes than its table has entries, and a
// table built for those codes alone serves every pixel of the region.
#pragma once

#include <cstdint>
#include <memory>

namespace HXFilter {

class PresentCodes16 {
public:
  // Marks the codes of width x height pixels at pixels, rowBytes apart (negative for rows
  // upwards), and lists them. False, with none listed, when the region holds more than most
  // codes (the pass stops soon after it has seen that many) or the heap has no room.
  bool find(const void *pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t most);

  // The codes found, each once.
  const uint16_t *codes() const { return codes_.get(); }
  int32_t count() const { return count_; }

private:
  std::unique_ptr<uint16_t[]> codes_;
  int32_t count_ = 0;
};

} // namespace HXFilter
