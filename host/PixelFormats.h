// The pixel formats the effect accepts, in the order start-up registers them.
#pragma once

#include <array>

#include "interface/HostInterface.h"

namespace HXFilter {

inline constexpr std::array<PixelFormatCode, 8> kSupportedPixelFormats = {
    kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float, kPixelFormatVUYA709_8,
    kPixelFormatBGRA_16,    kPixelFormatVUYA601_16,    kPixelFormatBGRA_8,
    kPixelFormatVUYA601_8,  kPixelFormatVUYA709_Float};

constexpr bool isSupportedPixelFormat(PixelFormatCode code) {
  for (PixelFormatCode supported : kSupportedPixelFormats)
    if (supported == code)
      return true;
  return false;
}

} // namespace HXFilter
