// Region copies in every pixel size, against a pixel-by-pixel reference: clipping to both
// buffers, rows stored bottom-up, copies within one buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeEffectPaths.h"
#include "hostkit/RegionCopy.h"

namespace hostkit {
namespace {

// A frame whose pixels are numbered, with padding after each row; bottomUp stores the rows
// in reverse order with a negative row distance.
struct TestBuffer {
  // The 8 extra bytes per row are padding, where a copy that runs too far leaves a trace. Stepping
  // by 7 modulo 256 repeats a byte value only after 256 bytes, so shifted pixels differ from the
  // right ones.
  TestBuffer(int32_t width, int32_t height, PixelFormatCode format, uint8_t seed, bool bottomUp)
      : bytesPerPixel(HX_BytesPerPixel(format)), stride(width * bytesPerPixel + 8),
        bytes(size_t(stride) * size_t(height)) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = uint8_t(seed + i * 7);
    }
    // Bottom-up, row 0 is the last one stored. For 5 x 4 pixels of 4 bytes the stride is 28, so
    // the first pixel is at byte 84 and each further row lies 28 bytes earlier.
    unsigned char *first = bytes.data() + (bottomUp ? size_t(stride) * size_t(height - 1) : 0);
    buffer = ImageBuffer{first, bottomUp ? -stride : stride, width, height, format};
  }
  // Works for both row directions because rowBytes carries the sign. There is no bounds check; x
  // and y must lie inside the buffer.
  const uint8_t *pixel(int32_t x, int32_t y) const {
    return static_cast<const uint8_t *>(buffer.pixels) + int64_t(y) * buffer.rowBytes +
           int64_t(x) * bytesPerPixel;
  }
  // The order of these members matters: the stride is initialized from bytesPerPixel and the
  // vector's size from the stride.
  int32_t bytesPerPixel;
  int32_t stride;
  std::vector<uint8_t> bytes;
  ImageBuffer buffer;
};

// What a copy must give: corresponding pixels from the top-left corners over the smaller
// width and height, wherever both lie inside their buffers.
std::vector<uint8_t> referenceCopy(const TestBuffer &source, const TestBuffer &destination,
                                   const HostRect &from, const HostRect &to) {
  // The copied struct still points at the destination's bytes. The pointer is therefore moved to
  // the same offset in the copy's own vector, or the reference would write into the buffer under
  // test.
  TestBuffer expected = destination;
  expected.buffer.pixels = static_cast<uint8_t *>(destination.buffer.pixels) -
                           destination.bytes.data() + expected.bytes.data();
  // Taken in 64 bits, since the extreme rectangle is 4294967295 wide. An inverted rectangle gives
  // a negative width, which no pixel can satisfy.
  int64_t width = std::min<int64_t>(int64_t(from.right) - from.left, int64_t(to.right) - to.left);
  int64_t height = std::min<int64_t>(int64_t(from.bottom) - from.top, int64_t(to.bottom) - to.top);
  // Walk the destination's pixels, not the rectangle, which may span the 32-bit range.
  for (int32_t dy = 0; dy < destination.buffer.height; ++dy) {
    for (int32_t dx = 0; dx < destination.buffer.width; ++dx) {
      // Offsets within the destination rectangle, which lead to the source pixel. In "inner
      // offset", destination pixel (2, 0) has offsets 0 and 0 and so takes source pixel (1, 1).
      int64_t i = int64_t(dx) - to.left, j = int64_t(dy) - to.top;
      int64_t sx = from.left + i, sy = from.top + j;
      bool inside = i >= 0 && j >= 0 && i < width && j < height && sx >= 0 && sy >= 0 &&
                    sx < source.buffer.width && sy < source.buffer.height;
      if (inside) {
        std::memcpy(const_cast<uint8_t *>(expected.pixel(dx, dy)),
                    source.pixel(int32_t(sx), int32_t(sy)), size_t(source.bytesPerPixel));
      }
    }
  }
  return expected.bytes;
}

struct RectCase {
  const char *what;
  HostRect from;
  HostRect to;
};

// The table is used with a 5 x 4 source and a 6 x 3 destination, so each side clips in one
// direction: "whole" loses its fourth row to the destination, "split rest" its sixth column to the
// source. With a negative corner on one side only, the other side shifts too: destination pixel
// (0, 0) takes source pixel (1, 2).
const RectCase kRects[] = {
    {"whole", {0, 0, 5, 4}, {0, 0, 5, 4}},
    {"split rest", {0, 2, 6, 3}, {0, 2, 6, 3}},
    {"inner offset", {1, 1, 3, 3}, {2, 0, 4, 2}},
    {"past right and bottom", {3, 2, 9, 9}, {3, 1, 9, 8}},
    {"negative corner", {-2, -1, 3, 2}, {-2, -1, 3, 2}},
    {"negative on one side only", {0, 0, 4, 3}, {-1, -2, 3, 1}},
    {"smaller destination rectangle", {0, 0, 5, 4}, {1, 1, 3, 2}},
    {"empty", {2, 2, 2, 4}, {2, 2, 2, 4}},
    {"inverted", {4, 3, 1, 1}, {4, 3, 1, 1}},
    {"outside", {10, 10, 12, 12}, {10, 10, 12, 12}},
    {"extreme",
     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
};

// The formats cover pixels of 4, 8 and 16 bytes, each with all four combinations of row direction.
TEST(RegionCopy, MatchesThePixelReference) {
  for (PixelFormatCode format :
       {kPixelFormatBGRA_8, kPixelFormatVUYA601_16, kPixelFormatBGRA_Float}) {
    for (bool sourceBottomUp : {false, true}) {
      for (bool destinationBottomUp : {false, true}) {
        for (const RectCase &c : kRects) {
          SCOPED_TRACE(std::string(c.what) + " " + formatName(format) +
                       (sourceBottomUp ? " source bottom-up" : "") +
                       (destinationBottomUp ? " destination bottom-up" : ""));
          TestBuffer source(5, 4, format, 1, sourceBottomUp);
          TestBuffer destination(6, 3, format, 100, destinationBottomUp);
          // Worked out before the copy, because it needs the destination's old content for the
          // pixels that stay.
          std::vector<uint8_t> expected = referenceCopy(source, destination, c.from, c.to);
          EXPECT_EQ(copyRegion(source.buffer, destination.buffer, c.from, c.to), 0);
          // Compares the whole storage, so a change in the padding fails as well.
          EXPECT_EQ(destination.bytes, expected);
        }
      }
    }
  }
}

// Rows 1 to 3 move down or up by one and overlap themselves. Copied in the wrong order, a row
// would be overwritten before it was read; which order is right in memory depends on both the
// shift and the row direction.
TEST(RegionCopy, WithinOneBufferOverlappingRows) {
  for (bool bottomUp : {false, true}) {
    for (int shift : {1, -1}) {
      SCOPED_TRACE(std::to_string(shift) + (bottomUp ? " bottom-up" : ""));
      TestBuffer buffer(4, 5, kPixelFormatBGRA_Float, 3, bottomUp);
      // A snapshot for the reference to read from, with its pointer moved to its own bytes as in
      // referenceCopy().
      TestBuffer original = buffer;
      original.buffer.pixels = static_cast<uint8_t *>(buffer.buffer.pixels) - buffer.bytes.data() +
                               original.bytes.data();
      // The columns shift by one too, so the last column falls outside the width of 4 and three
      // are copied.
      HostRect from{0, 1, 4, 4}, to{1, 1 + shift, 5, 4 + shift};
      std::vector<uint8_t> expected = referenceCopy(original, buffer, from, to);
      ASSERT_EQ(copyRegion(buffer.buffer, buffer.buffer, from, to), 0);
      EXPECT_EQ(buffer.bytes, expected);
    }
  }
}

TEST(RegionCopy, RefusesWhatItCannotCopy) {
  TestBuffer eight(4, 4, kPixelFormatBGRA_8, 0, false);
  TestBuffer sixteen(4, 4, kPixelFormatBGRA_16, 0, false);
  TestBuffer otherEight(4, 4, kPixelFormatVUYA709_8, 0, false);
  HostRect all{0, 0, 4, 4};
  // Pixels of 4 and 8 bytes cannot correspond byte for byte.
  EXPECT_EQ(copyRegion(eight.buffer, sixteen.buffer, all, all), kHostKitBadArgument);
  // Formats of one size copy bytes as they are.
  EXPECT_EQ(copyRegion(eight.buffer, otherEight.buffer, all, all), 0);
  // This and the later variants share the pixels of the first buffer and each spoil a single
  // field.
  ImageBuffer unknown = eight.buffer;
  unknown.hostFormat = HX_PIXEL_FORMAT('n', 'o', 'n', 'e');
  EXPECT_EQ(copyRegion(unknown, unknown, all, all), kHostKitBadArgument);
  ImageBuffer shortRows = eight.buffer;
  // Four pixels of 4 bytes need 16.
  shortRows.rowBytes = 12;
  EXPECT_EQ(copyRegion(eight.buffer, shortRows, all, all), kHostKitBadArgument);
  ImageBuffer noPixels = eight.buffer;
  noPixels.pixels = nullptr;
  EXPECT_EQ(copyRegion(eight.buffer, noPixels, all, all), kHostKitBadArgument);
  HostRect none{0, 0, 0, 0};
  // An empty region succeeds even though the same missing pixels were refused above.
  EXPECT_EQ(copyRegion(eight.buffer, noPixels, none, none), 0); // nothing to copy
}

// A frame of one row may have any row distance, 0 included, as the effect takes it.
TEST(RegionCopy, OneRowFramesTakeAnyRowDistance) {
  TestBuffer source(4, 1, kPixelFormatBGRA_8, 1, false);
  TestBuffer destination(4, 1, kPixelFormatBGRA_8, 100, false);
  // Both distances are shorter than the 16 bytes of the row, which is harmless with no second row
  // to step to.
  source.buffer.rowBytes = 0;
  destination.buffer.rowBytes = 3;
  HostRect all{0, 0, 4, 1};
  ASSERT_EQ(copyRegion(source.buffer, destination.buffer, all, all), 0);
  EXPECT_TRUE(
      std::equal(source.bytes.begin(), source.bytes.begin() + 16, destination.bytes.begin()));
  // Byte 16 is the first of the padding and must keep its initial 212.
  EXPECT_EQ(destination.bytes[16], uint8_t(100 + 16 * 7)) << "past the row";
}

// Goes through the function pointer an effect would use, with the host found by effectRef. The
// single recorded call also shows that constructing a host records nothing.
TEST(RegionCopy, ThroughTheCallbackIsRecorded) {
  Host host(testing::fakeLibrary());
  TestBuffer source(5, 4, kPixelFormatBGRA_16, 1, true);
  TestBuffer destination(5, 4, kPixelFormatBGRA_16, 2, false);
  HostRect rect{0, 2, 5, 4};
  std::vector<uint8_t> expected = referenceCopy(source, destination, rect, rect);
  EXPECT_EQ(host.input().callbacks->CopyRegion(host.input().effectRef, &source.buffer,
                                               &destination.buffer, &rect, &rect),
            0);
  EXPECT_EQ(destination.bytes, expected);
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].name, "CopyRegion");
  EXPECT_EQ(host.calls()[0].arguments, (std::vector<int64_t>{0, 2, 5, 4, 0, 2, 5, 4}));
  // A null rectangle is answered with an error code and not an exception.
  EXPECT_EQ(host.input().callbacks->CopyRegion(host.input().effectRef, &source.buffer,
                                               &destination.buffer, nullptr, &rect),
            kHostKitBadArgument);
}

} // namespace
} // namespace hostkit
