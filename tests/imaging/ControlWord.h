// The floating-point control a host may set: the rounding modes and the denormal flushes. The
// modes are written as x86's control word (MXCSR) bits; on 64-bit ARM they are set in FPCR,
// whose one flush (FZ) stands for both of x86's (denormals are zero, flush to zero). A
// ControlWord sets one for its scope.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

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

#if defined(__x86_64__)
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
#elif defined(__aarch64__)
class ControlWord {
public:
  explicit ControlWord(unsigned mode) : saved_(__builtin_aarch64_get_fpcr64()) {
    uint64_t fpcr = saved_ & ~(kRoundingField | kFlush);
    switch (mode & kRoundToZero) {
    case kRoundUp:
      fpcr |= uint64_t{1} << 22;
      break;
    case kRoundDown:
      fpcr |= uint64_t{2} << 22;
      break;
    case kRoundToZero:
      fpcr |= uint64_t{3} << 22;
      break;
    default:
      break;
    }
    if (mode & (kDenormalsAreZero | kFlushToZero))
      fpcr |= kFlush;
    __builtin_aarch64_set_fpcr64(fpcr);
  }
  ~ControlWord() { __builtin_aarch64_set_fpcr64(saved_); }
  ControlWord(const ControlWord &) = delete;
  ControlWord &operator=(const ControlWord &) = delete;

private:
  static constexpr uint64_t kRoundingField = uint64_t{3} << 22, kFlush = uint64_t{1} << 24;
  uint64_t saved_;
};
#else
#error "no floating-point control for this processor"
#endif

} // namespace imaging_test
