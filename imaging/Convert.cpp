// IR_Convert: argument checks, the choice of row conversion, and the walk over the rows.
#include <cstdint>
#include <cstring>

#include "imaging/ImageConversion.h"
#include "imaging/PixelFormats.h"
#include "imaging/RowConversions.h"

namespace hximaging {

namespace {

// The conversion between two known formats, or null when there is none. Same-format pairs
// are copies and handled apart.
RowConversion chooseRowConversion(int32_t sourceFormat, int32_t destinationFormat) {
  const Path path = chosenPath();
  // The destination is tested first, so between the two float formats the source's row set serves.
  // Row sets belong to the other format of the pair: its "to" entries decode from it, its "from"
  // entry encodes into it.
  if (destinationFormat == kIRFormatBGRA_Float)
    return findRowSet(sourceFormat, path)->toBGRAFloat;
  if (destinationFormat == kIRFormatVUYA601_Float)
    return findRowSet(sourceFormat, path)->toVUYA601Float;
  if (sourceFormat == kIRFormatBGRA_Float)
    return findRowSet(destinationFormat, path)->fromBGRAFloat;
  // Neither side offers a direct route, for instance between two integer formats; IR_Convert
  // reports null as an unsupported pair.
  return nullptr;
}

// The bytes [first, last) that rows of rowBytes bytes, stride apart, cover.
struct Span {
  // Kept as integers because ordering pointers into unrelated buffers has no dependable result.
  std::uintptr_t first, last;
};

Span spanOf(const void *start, std::ptrdiff_t stride, std::ptrdiff_t rowBytes, int32_t height) {
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(start);
  // From the start of the first row to that of the last. With start 1000, stride -64, 48 bytes per
  // row and 3 rows, reach is -128 and the span is [872, 1048); with stride 64 it is [1000, 1176).
  // Needs a height of at least 1.
  const std::ptrdiff_t reach = stride * (height - 1);
  return reach >= 0 ? Span{base, base + static_cast<std::uintptr_t>(reach + rowBytes)}
                    : Span{base - static_cast<std::uintptr_t>(-reach), base + rowBytes};
}

// A row distance may be negative (rows bottom-up) but must not make rows overlap, and it
// must keep every row aligned as its channel type needs.
bool rowsAreSound(const void *start, std::ptrdiff_t stride, std::ptrdiff_t rowBytes, int32_t height,
                  const FormatInfo &format) {
  const std::ptrdiff_t channelBytes = format.bitsPerChannel / 8;
  if (reinterpret_cast<std::uintptr_t>(start) % channelBytes != 0)
    return false;
  // A single row is never stepped from, so its stride may be anything.
  if (height == 1)
    return true;
  return (stride >= rowBytes || -stride >= rowBytes) && stride % channelBytes == 0;
}

} // namespace

} // namespace hximaging

extern "C" HX_IMAGING_API int32_t IR_Convert(const void *source, int32_t sourceRowBytes,
                                             int32_t sourceFormat, void *destination,
                                             int32_t destinationRowBytes, int32_t destinationFormat,
                                             int32_t width, int32_t height, int32_t channelCount) {
  using namespace hximaging;
  if (channelCount != 4 || width < 0 || height < 0)
    return kIRResultBadArgument;
  // A null buffer passes only with width 0; a height of 0 does not excuse it.
  if (width > 0 && (source == nullptr || destination == nullptr))
    return kIRResultBadArgument;
  const FormatInfo *in = findFormatByNumber(sourceFormat);
  const FormatInfo *out = findFormatByNumber(destinationFormat);
  if (in == nullptr || out == nullptr)
    return kIRResultUnknownFormat;
  // Only the two float formats are copied onto themselves. An integer format paired with itself
  // finds no row conversion and ends as an unsupported pair.
  const bool copy = sourceFormat == destinationFormat &&
                    (sourceFormat == kIRFormatBGRA_Float || sourceFormat == kIRFormatVUYA601_Float);
  const RowConversion row = copy ? nullptr : chooseRowConversion(sourceFormat, destinationFormat);
  if (!copy && row == nullptr)
    return kIRResultUnsupportedPair;
  // Comes after the format checks, so an empty image still reports an unknown format or
  // unsupported pair, and before the span arithmetic, which needs at least one row.
  if (width == 0 || height == 0)
    return kIRResultSuccess;

  const std::ptrdiff_t inBytes = std::ptrdiff_t{width} * in->bytesPerPixel;
  const std::ptrdiff_t outBytes = std::ptrdiff_t{width} * out->bytesPerPixel;
  // A row distance of 0 means rows packed without gaps.
  const std::ptrdiff_t inStride = sourceRowBytes != 0 ? sourceRowBytes : inBytes;
  const std::ptrdiff_t outStride = destinationRowBytes != 0 ? destinationRowBytes : outBytes;
  if (!rowsAreSound(source, inStride, inBytes, height, *in) ||
      !rowsAreSound(destination, outStride, outBytes, height, *out))
    return kIRResultBadArgument;
  const Span a = spanOf(source, inStride, inBytes, height);
  const Span b = spanOf(destination, outStride, outBytes, height);
  // The ends are exclusive, so buffers that merely touch pass. Gaps between rows count as covered:
  // in-place conversion is refused, and so are two images with interleaved rows, even if they
  // share no pixel.
  if (a.first < b.last && b.first < a.last)
    return kIRResultBadArgument;

  const unsigned char *s = static_cast<const unsigned char *>(source);
  unsigned char *d = static_cast<unsigned char *>(destination);
  for (int32_t y = 0; y < height; ++y) {
    // Offsets count from the first row, so a negative stride walks down through memory from the
    // given address.
    const unsigned char *sourceRow = s + y * inStride;
    unsigned char *destinationRow = d + y * outStride;
    if (copy)
      std::memcpy(destinationRow, sourceRow, static_cast<std::size_t>(inBytes));
    else
      row(sourceRow, destinationRow, static_cast<std::size_t>(width));
  }
  return kIRResultSuccess;
}
