// How one channel is stored: as a float, or as an integer code with an offset and a scale.
#pragma once

#include "imaging/KernelNamespace.h"

#include <cstdint>

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

// A float channel is stored as it is: floats are never clamped.
struct FloatChannel {
  using Storage = float;
  static constexpr bool kIsFloat = true;
  static float toFloat(float v) { return v; }
  static float fromFloat(float v) { return v; }
};

// An integer channel: value v is stored as the code ZeroCode + v·Scale, rounded to nearest
// (ties to even) and clamped to 0..MaxCode; a NaN is taken as the value 0.
//
// Decoding divides in single precision, (code − ZeroCode) / Scale: the quotient is then the
// float nearest the true value, which a multiplication by a rounded reciprocal is not for
// about half the codes. Encoding works in double, where v·Scale + ZeroCode is exact for every
// float v that can round to a code, so the rounding is correct to the last bit and
// code → float → code gives back every code.
template <typename T, int32_t ZeroCode, int32_t Scale, int32_t MaxCode> struct IntegerChannel {
  using Storage = T;
  static constexpr bool kIsFloat = false;
  static constexpr int32_t kZeroCode = ZeroCode, kScale = Scale, kMaxCode = MaxCode;
  // 1.5·2^52: adding and subtracting it rounds a double below 2^51 to an integer as the
  // rounding mode says (to nearest, ties to even, unless a caller changed it), in any vector
  // width.
  static constexpr double kRoundingBias = 6755399441055744.0;
  static float toFloat(T code) {
    return static_cast<float>(static_cast<int32_t>(code) - ZeroCode) / static_cast<float>(Scale);
  }
  static T fromFloat(float v) {
    double s = static_cast<double>(v) * Scale + ZeroCode;
    s = v == v ? s : static_cast<double>(ZeroCode);
    s = s > 0.0 ? s : 0.0;
    s = s < static_cast<double>(MaxCode) ? s : static_cast<double>(MaxCode);
    s = (s + kRoundingBias) - kRoundingBias;
    return static_cast<T>(static_cast<int32_t>(s));
  }
};

// Full-range channels: colour and alpha of the integer BGRA formats, alpha of the YUV ones.
using Full8 = IntegerChannel<uint8_t, 0, 255, 255>;
using Full16 = IntegerChannel<uint16_t, 0, 65535, 65535>;

// Video range: Y 16..235 and U, V 16..240 around 128 (8-bit); the same times 256 (16-bit).
using Luma8 = IntegerChannel<uint8_t, 16, 219, 255>;
using Chroma8 = IntegerChannel<uint8_t, 128, 224, 255>;
using Luma16 = IntegerChannel<uint16_t, 16 * 256, 219 * 256, 65535>;
using Chroma16 = IntegerChannel<uint16_t, 128 * 256, 224 * 256, 65535>;

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
