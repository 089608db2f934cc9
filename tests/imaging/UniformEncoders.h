// Encoders of layouts whose four channels share one video-range coding, so that a row of
// values reaches that coding's quantisation without a colour matrix in between: the vector
// twin's, built once per instruction set (UniformEncoders.cpp).
#pragma once

#include "imaging/RowConversions.h"
#include "simd/Twins.h"

namespace imaging_test {

enum class VideoCoding { Luma8, Chroma8, Luma16, Chroma16 };

struct UniformEncoders {
  hximaging::RowConversion of[4]; // by VideoCoding
};

namespace twins {
RGBCURVES_SIMD_DECLARE_TWINS(UniformEncoders, kUniformEncoders)
}

// The set's encoders, null for a set not built here; call them only on a processor that has
// the set.
inline const UniformEncoders *uniformEncoders(simd::Set set) {
  static const simd::Twin<UniformEncoders> twins[] =
      RGBCURVES_SIMD_TWINS(UniformEncoders, twins, kUniformEncoders);
  return simd::twinFor(twins, set);
}

} // namespace imaging_test
