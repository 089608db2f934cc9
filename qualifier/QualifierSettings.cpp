#include "qualifier/QualifierSettings.h"

namespace HXFilter {
namespace {

// Each bound compared in single precision; any NaN member fails its comparison and so makes
// the range not full.
bool rangeIsFull(float startSoftness, float start, float endSoftness, float end) {
  return start <= 1e-6f && startSoftness <= 1e-6f && endSoftness <= 1e-6f && end >= 0.999999f;
}

} // namespace

uint32_t QualifierSettings::kernelIndex() const {
  uint32_t index = 0;
  if (invertMode == 3)
    index += InvertMask;
  // -0.0 equals 0; NaN does not.
  if (edgeThinning != 0.0f)
    index += ThinEdges;
  if (invertMode == 2)
    index += InvertLimitColor;
  if (hueWholeCircle != 0)
    index += SkipHue;
  if (rangeIsFull(saturationStartSoftness, saturationStart, saturationEndSoftness, saturationEnd))
    index += SkipSaturation;
  if (rangeIsFull(lumaStartSoftness, lumaStart, lumaEndSoftness, lumaEnd))
    index += SkipLuma;
  return index;
}

} // namespace HXFilter
