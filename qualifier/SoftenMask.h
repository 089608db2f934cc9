// Separable recursive Gaussian blur of a mask plane.
#pragma once

#include <cstdint>

namespace HXFilter {

enum SoftenMode : uint32_t {
  SoftenAlongRows = 1,
  SoftenAlongColumns = 2,
};

// Blurs a width x height plane of floats with standard deviation sigma (pixels). Source and
// destination may be the same plane. sigma <= 0 copies without filtering.
void SoftenMask(const float *source, int32_t sourceRowBytes, float *destination,
                int32_t destinationRowBytes, int32_t width, int32_t height, double sigma,
                uint32_t mode);

} // namespace HXFilter
