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

// The slot of the code nearest value in a memo of codes 0 to CodeMax; null for values outside
// the codes' range, NaN among them, which no slot keeps.
template <int32_t CodeMax> inline float *curveMemoSlot(float *memo, float value) {
  const float scaled = value * static_cast<float>(CodeMax);
  if (!(scaled >= 0.0f && scaled <= static_cast<float>(CodeMax)))
    return nullptr;
  return memo +
         kCurveMemoSlotFloats * static_cast<std::size_t>(static_cast<int32_t>(scaled + 0.5f));
}

// Fills the slots of count values, stride floats apart, with the values and their results
// through channel and then master, for a memo path: a vector twin's evaluation (curves of
// ascending points), which gives the plain evaluation's bits.
using CurveMemoLearner = void (*)(CurvePath path, float *memo, const CurveRef &channel,
                                  const CurveRef &master, const float *values, int32_t stride,
                                  int32_t count);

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

  // Learns every code of the taken memos' integer BGRA format up front, each code's value as
  // the conversion library gives it (codes converted chunk at a time in workingRow, which has
  // room for chunk WorkingPixels), its result from learn. Values the frame holds besides those
  // are learnt as they come, as ever. On a frame with a pixel per slot (where memos are taken)
  // that costs less than learning the codes one by one amid the rows: a vector of evaluations
  // at a time, and no mispredicted branch per miss.
  void learnCodes(PixelFormatCode format, CurveMemoLearner learn, const CurveRef &master,
                  const CurveRef &red, const CurveRef &green, const CurveRef &blue,
                  float *workingRow, int32_t chunk);

private:
  FloatBlock block_;
  CurvePath path_ = CurvePath::Evaluated;
  float *memos_[3] = {nullptr, nullptr, nullptr};
};

} // namespace HXFilter
