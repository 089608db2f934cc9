#include "render/PresentCodes.h"

#include <cstddef>
#include <new>

namespace HXFilter {

namespace {

constexpr std::size_t kCodes = 65536;

int32_t countMarked(const uint8_t *marks) {
  int32_t count = 0;
  for (std::size_t i = 0; i < kCodes; ++i)
    count += marks[i];
  return count;
}

} // namespace

bool PresentCodes16::find(const void *pixels, int32_t rowBytes, int32_t width, int32_t height,
                          int32_t most) {
  codes_.reset();
  count_ = 0;
  // One byte per code, shared by the four channels (the table's rows hold a code in every
  // channel at once): plain stores, none waiting on another.
  std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[kCodes]());
  if (!marks)
    return false;
  // Counted once after the first few thousand pixels: a frame of too many codes shows it there.
  constexpr int64_t kPixelsBeforeCount = 4096;
  int64_t marked = 0;
  bool counted = false;
  for (int32_t y = 0; y < height; ++y) {
    const auto *row = reinterpret_cast<const uint16_t *>(
        static_cast<const unsigned char *>(pixels) +
        static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes));
    // Stores bound the pass: alpha, which video leaves constant, is stored only where it
    // changes.
    uint32_t alphaBefore = kCodes;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const uint16_t *pixel = row + 4 * x;
      marks[gatheredIndex(pixel[0])] = 1;
      marks[gatheredIndex(pixel[1])] = 1;
      marks[gatheredIndex(pixel[2])] = 1;
      if (pixel[3] != alphaBefore) {
        alphaBefore = pixel[3];
        marks[gatheredIndex(pixel[3])] = 1;
      }
    }
    marked += width;
    if (!counted && marked >= kPixelsBeforeCount) {
      counted = true;
      if (countMarked(marks.get()) > most)
        return false;
    }
  }
  const int32_t count = countMarked(marks.get());
  if (count > most)
    return false;
  // One entry spare: the branch-free listing below writes one past the last code found.
  codes_.reset(new (std::nothrow) uint16_t[static_cast<std::size_t>(count) + 1]);
  if (!codes_)
    return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kCodes; ++i) {
    codes_[at] = codeAtGatheredIndex(static_cast<uint16_t>(i));
    at += marks[i];
  }
  count_ = count;
  return true;
}

} // namespace HXFilter
