#include "apps/rgbcurves/pictures/PngOrientation.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

namespace rgbcurves {
namespace {

constexpr std::size_t kSignature = 8;

uint32_t bigEndian(const unsigned char *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void appendBigEndian(std::vector<unsigned char> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// Whether a chunk of this type follows the signature.
bool holdsChunk(const std::vector<unsigned char> &png, const char (&type)[5]) {
  for (std::size_t at = kSignature; at + 8 <= png.size();) {
    if (std::memcmp(&png[at + 4], type, 4) == 0)
      return true;
    at += 12 + std::size_t(bigEndian(&png[at]));
  }
  return false;
}

} // namespace

void addPngOrientation(std::vector<unsigned char> &png, int orientation) {
  if (orientation < 2 || orientation > 8 || holdsChunk(png, "eXIf"))
    return;
  // The header chunk comes first and has 13 bytes of data.
  if (png.size() < kSignature + 25 || std::memcmp(&png[kSignature + 4], "IHDR", 4) != 0)
    throw std::runtime_error("the PNG writer gave no header chunk");
  // A big-endian TIFF header and one directory of one entry: Orientation (0x0112), a SHORT.
  const unsigned char exif[] = {
      'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
      0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<unsigned char>(orientation),
      0,    0,    0, 0,  0, 0};
  std::vector<unsigned char> chunk;
  chunk.reserve(12 + sizeof exif);
  appendBigEndian(chunk, sizeof exif);
  for (const char c : {'e', 'X', 'I', 'f'})
    chunk.push_back(static_cast<unsigned char>(c));
  for (const unsigned char byte : exif)
    chunk.push_back(byte);
  // The check sum covers the type and the data.
  appendBigEndian(chunk, uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
  png.insert(png.begin() + kSignature + 25, chunk.begin(), chunk.end());
}

} // namespace rgbcurves
