// The SSE control word (MXCSR) a host may set: the rounding modes and the two denormal flushes
// (denormals are zero, flush to zero). A ControlWord sets one for its scope.
#pragma once

#include <xmmintrin.h>

namespace imaging_test {

inline constexpr unsigned kRoundDown = 0x2000, kRoundUp = 0x4000, kRoundToZero = 0x6000;
inline constexpr unsigned kDenormalsAreZero = 0x0040, kFlushToZero = 0x8000;
// Each rounding mode, and the flushes with two of them.
inline constexpr unsigned kControlModes[] = {0,
                                             kRoundDown,
                                             kRoundUp,
                                             kRoundToZero,
                                             kDenormalsAreZero | kFlushToZero,
                                             kRoundUp | kDenormalsAreZero | kFlushToZero};

class ControlWord {
public:
  explicit ControlWord(unsigned mode) : saved_(_mm_getcsr()) {
    _mm_setcsr((saved_ & ~(kRoundToZero | kDenormalsAreZero | kFlushToZero)) | mode);
  }
  ~ControlWord() { _mm_setcsr(saved_); }
  ControlWord(const ControlWord &) = delete;
  ControlWord &operator=(const ControlWord &) = delete;

private:
  unsigned saved_;
};

} // namespace imaging_test
