// The secondary colour qualifier's settings for one frame, and the choice of its mask kernel.
#pragma once

#include <cstdint>

namespace HXFilter {

struct QualifierSettings;

// A mask kernel: the pixel's mask weight from its luma, Cb and Cr.
using QualifierKernel = float (*)(const float *luma, const float *cb, const float *cr,
                                  const QualifierSettings *settings);

// One bit of the kernel index each.
enum KernelSwitch : uint32_t {
  InvertMask = 1,
  ThinEdges = 2,
  InvertLimitColor = 4,
  SkipHue = 8,
  SkipSaturation = 16,
  SkipLuma = 32,
};

struct QualifierSettings {
  float hueStartSoftness;
  float hueStart;
  float hueEndSoftness;
  float hueEnd;
  float saturationStartSoftness;
  float saturationStart;
  float saturationEndSoftness;
  float saturationEnd;
  float lumaStartSoftness;
  float lumaStart;
  float lumaEndSoftness;
  float lumaEnd;
  float soften;
  float softenRadiusX;
  float softenRadiusY;
  float edgeThinning;
  int32_t invertMode; // 1 None, 2 Invert Limit Color, 3 Invert Mask
  uint8_t hueWholeCircle;

  // The six switches as a number from 0 to 63.
  uint32_t kernelIndex() const;
  // Entry kernelIndex() of the kernel table; never null.
  QualifierKernel selectKernel() const;
};

} // namespace HXFilter
