// Memos of the three channel curves, each followed by the master curve, for one frame. Slot k
// of a memo holds the last working value whose nearest code was k, with its curved result:
// a lookup answers only for exactly that value's bits and evaluates anything else, so the
// memo gives the bits of the evaluation by construction. The codes of an integer source are
// the values that repeat; one memo slot per code keeps them apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/HostInterface.h"
#include "render/CorrectRow.h"
#include "render/FloatBlock.h"

namespace HXFilter {

// A slot is two floats: the working value (NaN while the slot is empty) and its result.
inline constexpr std::size_t kCurveMemoSlotFloats = 2;

// The memo path for a frame: memos when the source's colour channels are integer codes that
// convert to code / highest code (the integer BGRA formats) and the frame has at least one
// pixel for each slot of a memo; CurvePath::Evaluated when memos do not pay.
CurvePath memoPathFor(PixelFormatCode sourceFormat, int64_t pixels);

// The highest code of a memo path (its slots are codes 0 to it); 0 for the evaluation.
int32_t memoCodeMax(CurvePath path);

class CurveMemos {
public:
  // Empty memos for a memo path, for the red, green and blue curves, one shared by channels
  // whose curves are the same. False, with nothing held, for the evaluation path or when the
  // heap has no room.
  bool take(CurvePath path, const CurveRef &red, const CurveRef &green, const CurveRef &blue);
  // Red 0, green 1, blue 2; null until taken.
  float *memo(int channel) const { return memos_[channel]; }

private:
  FloatBlock block_;
  float *memos_[3] = {nullptr, nullptr, nullptr};
};

} // namespace HXFilter
