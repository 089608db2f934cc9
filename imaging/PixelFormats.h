// The eight pixel formats: their host codes, backend records, format numbers and storage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/ImageConversion.h"

namespace hximaging {

enum Family : uint16_t { kFamilyUnknown = 0, kFamilyBGRA = 1, kFamilyVUYA = 2 };

struct FormatInfo {
  PixelFormatCode code;
  int32_t number;          // image-renderer format number
  uint16_t family;         // Family
  uint16_t bitsPerChannel; // 8, 16 or 32 (float)
  uint16_t matrix;         // 0, 601 or 709
  int32_t bytesPerPixel;
};

inline constexpr int kFormatCount = 8;
extern const FormatInfo kFormats[kFormatCount];

// Null when the code or number is none of the eight.
const FormatInfo *findFormatByCode(PixelFormatCode code);
const FormatInfo *findFormatByNumber(int32_t number);

} // namespace hximaging
