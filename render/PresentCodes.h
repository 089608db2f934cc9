// The 16-bit codes a "Bgra" region holds in any of its channels: a frame of few pixels, or one
// made from 8-, 10- or 12-bit video, holds far fewer codes than its table has entries, and a
// table built for those codes alone serves every pixel of the region.
#pragma once

#include <cstdint>
#include <memory>

namespace HXFilter {

// Where a code sits in a map or table that video's codes should share few cache lines of: its
// 16 bits turned left by 10. Video of b bits widened to 16 repeats its high bits in the low
// ones, so its codes' high 10 bits differ and their low 6 bits follow them: turned, they
// gather in a few cache lines rather than one line per code.
inline uint16_t gatheredIndex(uint16_t code) {
  return static_cast<uint16_t>(code << 10 | code >> 6);
}
inline uint16_t codeAtGatheredIndex(uint16_t index) {
  return static_cast<uint16_t>(index << 6 | index >> 10);
}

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
