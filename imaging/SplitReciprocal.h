// Decoding an integer code without a division, which bounds the decoding rows' speed: n / Scale,
// n = code − ZeroCode, as fl(n·hi + n·lo). hi is 1/Scale cut to 24 − (the code's bits)
// significant bits, so that n·hi is exact for every code, and lo = fl(1/Scale − hi); the sum
// then carries n / Scale to some 32 bits (16-bit codes) or 40 (8-bit) before its one rounding,
// which gives the float nearest n / Scale unless that lies nearer still to a midpoint between
// floats. Whether it does is settled per coding here at compile time, over every code, rounding
// to nearest as constant evaluation does: the row kernels take the form only for codings where
// no code differs (all but Luma16), and only while the unit rounds to nearest.
#pragma once

#include "imaging/KernelNamespace.h"

#include "imaging/ChannelCoding.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

template <class C> struct SplitReciprocal {
  static constexpr int kCodeBits = 8 * sizeof(typename C::Storage);
  static constexpr double cut(double x, int bits) {
    double scale = 1.0;
    while (x * scale < static_cast<double>(1 << (bits - 1)))
      scale *= 2.0;
    return static_cast<double>(static_cast<int64_t>(x * scale)) / scale;
  }
  static constexpr double kHigh = cut(1.0 / C::kScale, 24 - kCodeBits);
  static constexpr float hi = static_cast<float>(kHigh);
  static constexpr float lo = static_cast<float>(1.0 / C::kScale - kHigh);

  static constexpr bool everyCodeExact() {
    for (int32_t code = 0; code <= C::kMaxCode; ++code) {
      const float n = static_cast<float>(code - C::kZeroCode);
      if (n * hi + n * lo != n / static_cast<float>(C::kScale))
        return false;
    }
    return true;
  }
  static constexpr bool kExact = everyCodeExact();
};

template <class L>
inline constexpr bool kDecodesBySplitReciprocal =
    !L::Ch0::kIsFloat && SplitReciprocal<typename L::Ch0>::kExact &&
    SplitReciprocal<typename L::Ch1>::kExact && SplitReciprocal<typename L::Ch2>::kExact &&
    SplitReciprocal<typename L::Ch3>::kExact;

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
