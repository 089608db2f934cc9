#include "render/CodeTable.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "imaging/ImageConversion.h"
#include "render/PresentCodes.h"
#include "simd/Twins.h"

namespace HXFilter {

RGBCURVES_SIMD_DECLARE_TWINS(CodeTableTwin, kCodeTableTwin)

ByteLookup byteLookupFor(simd::Set set) {
  static const simd::Twin<CodeTableTwin> twins[] =
      RGBCURVES_SIMD_TWINS(CodeTableTwin, HXFilter, kCodeTableTwin);
  const CodeTableTwin *twin = simd::twinFor(twins, set);
  return twin != nullptr ? twin->lookUpBytes : nullptr;
}

namespace {

static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");

int32_t imageRendererFormat(PixelFormatCode code) {
  return BEToIRPixelFormat(SDKToBEPixelFormat(code));
}

// Runs the chain over count codes, chunk at a time: the codes codeAt(i) from i = first on are
// written as pixels (k, k, k, k) at bufferFor(first) (4 · chunk codes of room), which then holds
// the chain's output pixels, handed to take(pixels, first, count). Each pixel's output depends
// on that pixel alone, so a code gives the same entry wherever in a row it is run.
template <typename Code, typename CodeAt, typename BufferFor, typename Take>
void runChain(int32_t codeCount, CodeAt codeAt, int32_t number, CorrectRowFunction correctRow,
              const RowCorrection &correction, float *workingRow, int32_t chunk,
              BufferFor bufferFor, Take take) {
  for (int32_t first = 0; first < codeCount; first += chunk) {
    const int32_t count = codeCount - first < chunk ? codeCount - first : chunk;
    Code *pixels = bufferFor(first);
    for (int32_t k = 0; k < count; ++k) {
      const Code code = static_cast<Code>(codeAt(first + k));
      for (int c = 0; c < 4; ++c)
        pixels[4 * k + c] = code;
    }
    IR_Convert(pixels, 0, number, workingRow, 0, kIRFormatBGRA_Float, count, 1, 4);
    correctRow(workingRow, workingRow, nullptr, count, correction);
    IR_Convert(workingRow, 0, kIRFormatBGRA_Float, pixels, 0, number, count, 1, 4);
    take(static_cast<const Code *>(pixels), first, count);
  }
}

// Four bytes of a pixel at once: each entry already sits in its channel's byte of the
// little-endian pixel word. Where alpha maps every code to itself (composite output), its byte
// is kept instead of looked up.
template <bool KeepAlpha>
void lookUp8(const uint32_t (*table)[256], const uint8_t *in, uint8_t *out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t p;
    std::memcpy(&p, in + 4 * static_cast<std::size_t>(x), sizeof p);
    uint32_t q = table[0][p & 255] | table[1][p >> 8 & 255] | table[2][p >> 16 & 255];
    q |= KeepAlpha ? p & 0xFF000000u : table[3][p >> 24];
    std::memcpy(out + 4 * static_cast<std::size_t>(x), &q, sizeof q);
  }
}

// Blue and green in one lookup of a table indexed by both codes (the pixel word's low half),
// red in its own; alpha kept.
void lookUp8Paired(const uint16_t *blueGreen, const uint32_t *red, const uint8_t *in, uint8_t *out,
                   int32_t width) {
  int32_t x = 0;
  // Two pixels per 64-bit word.
  for (; x + 2 <= width; x += 2) {
    uint64_t p;
    std::memcpy(&p, in + 4 * static_cast<std::size_t>(x), sizeof p);
    const uint64_t first = blueGreen[p & 0xFFFF] | red[p >> 16 & 255];
    const uint64_t second = blueGreen[p >> 32 & 0xFFFF] | red[p >> 48 & 255];
    const uint64_t q = first | second << 32 | (p & 0xFF000000FF000000u);
    std::memcpy(out + 4 * static_cast<std::size_t>(x), &q, sizeof q);
  }
  for (; x < width; ++x) {
    uint32_t p;
    std::memcpy(&p, in + 4 * static_cast<std::size_t>(x), sizeof p);
    const uint32_t q = blueGreen[p & 0xFFFF] | red[p >> 16 & 255] | (p & 0xFF000000u);
    std::memcpy(out + 4 * static_cast<std::size_t>(x), &q, sizeof q);
  }
}

// One table per channel, each of 65,536 entries, so that the three colour tables fit the
// core's second-level cache when alpha is kept as it is.
// Gathered: a code's entry sits at gatheredIndex(code), as in tables built for a list of codes.
template <bool KeepAlpha, bool Gathered>
void lookUp16(const uint16_t *const *tables, const uint16_t *in, uint16_t *out, int32_t width) {
  const auto at = [](uint16_t code) { return Gathered ? gatheredIndex(code) : code; };
  for (int32_t x = 0; x < width; ++x) {
    const uint16_t *p = in + 4 * static_cast<std::size_t>(x);
    uint16_t *q = out + 4 * static_cast<std::size_t>(x);
    // Read the whole pixel first: in and out may be the same row.
    const uint16_t b = p[0], g = p[1], r = p[2], a = p[3];
    q[0] = tables[0][at(b)];
    q[1] = tables[1][at(g)];
    q[2] = tables[2][at(r)];
    q[3] = KeepAlpha ? a : tables[3][at(a)];
  }
}

using Lookup16 = void (*)(const uint16_t *const *, const uint16_t *, uint16_t *, int32_t);
Lookup16 lookUp16For(bool keepAlpha, bool gathered) {
  if (gathered)
    return keepAlpha ? &lookUp16<true, true> : &lookUp16<false, true>;
  return keepAlpha ? &lookUp16<true, false> : &lookUp16<false, false>;
}

} // namespace

int32_t codeTableMax(PixelFormatCode format) {
  if (format == kPixelFormatBGRA_8)
    return 255;
  if (format == kPixelFormatBGRA_16)
    return 65535;
  return 0;
}

bool codeTablePays(PixelFormatCode format, int64_t pixels) {
  const int32_t codeMax = codeTableMax(format);
  return codeMax > 0 && pixels > codeMax;
}

bool codeListPays(PixelFormatCode format, int64_t pixels) {
  // The pass costs a pixel about an eighth of what the chain costs an entry.
  constexpr int64_t kPixelsPerCode = 8;
  return format == kPixelFormatBGRA_16 && pixels <= kPixelsPerCode * 65536;
}

int32_t codeListMost() {
  // 12-bit video's 4,096 levels in the colours and one more for alpha, with room to spare; a
  // frame of many more is likely to hold nearly every code, and the pass stops early on it.
  return 8192;
}

bool CodeTable::build(PixelFormatCode format, CorrectRowFunction correctRow,
                      const RowCorrection &correction, float *workingRow, int32_t chunk,
                      simd::Set set, const uint16_t *codes16, int32_t codeCount16) {
  format_ = 0;
  entriesBuilt_ = 0;
  codes16_.reset();
  blueGreen8_.reset();
  const int32_t codeMax = codeTableMax(format);
  if (codeMax == 0 || chunk <= 0)
    return false;
  const int32_t number = imageRendererFormat(format);
  if (codeMax == 255) {
    uint8_t codes[4 * 256];
    runChain<uint8_t>(
        codeMax + 1, [](int32_t i) { return i; }, number, correctRow, correction, workingRow, chunk,
        [&](int32_t first) { return codes + 4 * first; }, [](const uint8_t *, int32_t, int32_t) {});
    keepAlpha8_ = true;
    for (int32_t k = 0; k <= codeMax; ++k) {
      for (int c = 0; c < 4; ++c) {
        for (int copy = 0; copy < kRunBytes; copy += 16)
          runs8_[c][k / 16][copy + k % 16] = codes[4 * k + c];
        pixels8_[c][k] = static_cast<uint32_t>(codes[4 * k + c]) << (8 * c);
      }
      keepAlpha8_ = keepAlpha8_ && codes[4 * k + 3] == k;
    }
    // Sets with a byte table lookup look the bytes up in registers. Without one, and with alpha
    // kept, blue and green share one table of every pair of codes (128 KiB, which the core's
    // second-level cache holds), so a pixel takes two lookups.
    entriesBuilt_ = codeMax + 1;
    lookUpBytes_ = byteLookupFor(set);
    if (keepAlpha8_ && lookUpBytes_ == nullptr) {
      blueGreen8_.reset(new (std::nothrow) uint16_t[65536]);
      if (blueGreen8_) {
        for (int32_t g = 0; g < 256; ++g)
          for (int32_t b = 0; b < 256; ++b)
            blueGreen8_[static_cast<std::size_t>(b | g << 8)] =
                static_cast<uint16_t>(codes[4 * b] | codes[4 * g + 1] << 8);
      }
    }
  } else {
    // One table per channel, filled chunk by chunk from the chain's output pixels: entry k of
    // channel c is the channel c of the pixel run with code k. Given a list, only its codes
    // are run and entered; the others are never looked up.
    constexpr std::size_t kCodes = 65536;
    const bool listed = codes16 != nullptr;
    const int32_t codeCount = listed ? codeCount16 : static_cast<int32_t>(kCodes);
    const int32_t scratchCodes = chunk < static_cast<int32_t>(kCodes) ? chunk : kCodes;
    codes16_.reset(new (std::nothrow) uint16_t[4 * kCodes]);
    std::unique_ptr<uint16_t[]> scratch(new (std::nothrow)
                                            uint16_t[4 * static_cast<std::size_t>(scratchCodes)]);
    if (!codes16_ || !scratch) {
      codes16_.reset();
      return false;
    }
    uint16_t *const planes = codes16_.get();
    bool keepAlpha = true;
    const auto codeAt = [&](int32_t i) { return listed ? codes16[i] : i; };
    runChain<uint16_t>(
        codeCount, codeAt, number, correctRow, correction, workingRow, scratchCodes,
        [&](int32_t) { return scratch.get(); },
        [&](const uint16_t *pixels, int32_t first, int32_t count) {
          uint32_t moved = 0;
          if (listed) {
            for (int32_t i = 0; i < count; ++i) {
              const uint16_t code = codes16[first + i];
              for (std::size_t c = 0; c < 4; ++c)
                planes[c * kCodes + gatheredIndex(code)] = pixels[4 * i + c];
              moved |= static_cast<uint32_t>(pixels[4 * i + 3] ^ code);
            }
          } else {
            // Plane by plane, each pointer its own, and alpha's test apart: loops the compiler
            // turns into vector shuffles.
            for (std::size_t c = 0; c < 4; ++c) {
              const uint16_t *__restrict from = pixels + c;
              uint16_t *__restrict to = planes + c * kCodes + first;
              for (int32_t i = 0; i < count; ++i)
                to[i] = from[4 * i];
            }
            for (int32_t i = 0; i < count; ++i)
              moved |= static_cast<uint32_t>(pixels[4 * i + 3] ^ static_cast<uint16_t>(first + i));
          }
          keepAlpha = keepAlpha && moved == 0;
        });
    keepAlpha16_ = keepAlpha;
    gathered16_ = listed;
    entriesBuilt_ = codeCount;
    for (std::size_t c = 0; c < 4; ++c)
      planes16_[c] = codes16_.get() + c * kCodes;
  }
  format_ = format;
  return true;
}

void CodeTable::applyRow(const void *source, void *destination, int32_t width) const {
  if (format_ == kPixelFormatBGRA_8) {
    const auto *in = static_cast<const uint8_t *>(source);
    auto *out = static_cast<uint8_t *>(destination);
    if (lookUpBytes_ != nullptr) {
      const int32_t done = lookUpBytes_(runs8_, keepAlpha8_, in, out, width);
      const std::size_t at = 4 * static_cast<std::size_t>(done);
      in += at;
      out += at;
      width -= done;
    }
    if (blueGreen8_)
      lookUp8Paired(blueGreen8_.get(), pixels8_[2], in, out, width);
    else
      (keepAlpha8_ ? lookUp8<true> : lookUp8<false>)(pixels8_, in, out, width);
  } else if (format_ == kPixelFormatBGRA_16) {
    lookUp16For(keepAlpha16_, gathered16_)(planes16_, static_cast<const uint16_t *>(source),
                                           static_cast<uint16_t *>(destination), width);
  }
}

} // namespace HXFilter
