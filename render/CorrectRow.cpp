#include "render/CorrectRow.h"

#include <cmath>

#include "render/CurveEvaluation.h"

namespace HXFilter {

namespace {

// Pixels whose weight is at most this are left as they are (a NaN weight too).
constexpr float kWeightThreshold = 0.001f;

inline float evaluate(const CurveRef &curve, float v) {
  return evaluateCurve(curve.x, curve.y, curve.d, curve.n, v);
}

// One channel through its own curve and then the master curve, on the 0..255 scale, and the
// change weighted by w.
inline float correctChannel(const CurveRef &channel, const CurveRef &master, float value, float w) {
  const float curved = evaluate(master, evaluate(channel, value * 255.0f));
  return (curved / 255.0f - value) * w + value;
}

inline float lumaOf(float r, float g, float b) {
  return (0.299f * r + 0.587f * g) + 0.114f * b;
}

template <OutputMode Mode, bool WeightsGiven>
void correctRow(const float *in, float *out, const float *weights, int32_t width,
                const RowCorrection &c) {
  for (int32_t x = 0; x < width; ++x) {
    const float *p = in + 4 * x;
    // Read the whole pixel before writing: in and out may be the same row.
    const float b = p[0];
    const float g = p[1];
    const float r = p[2];
    const float a = p[3];
    float w;
    if constexpr (WeightsGiven) {
      w = weights[x];
    } else {
      const float luma = lumaOf(r, g, b);
      const float cb = (-0.168736f * r - 0.331264f * g) + 0.5f * b;
      const float cr = (0.5f * r - 0.418688f * g) - 0.081312f * b;
      w = c.kernel(&luma, &cb, &cr, c.qualifier);
    }
    float *q = out + 4 * x;
    if constexpr (Mode == OutputMode::Mask) {
      q[0] = w;
      q[1] = w;
      q[2] = w;
      q[3] = 1.0f;
      continue;
    }
    float r2 = r;
    float g2 = g;
    float b2 = b;
    if (w > kWeightThreshold) {
      r2 = correctChannel(c.red, c.master, r, w);
      g2 = correctChannel(c.green, c.master, g, w);
      b2 = correctChannel(c.blue, c.master, b, w);
    }
    if constexpr (Mode == OutputMode::Luma) {
      const float luma = lumaOf(r2, g2, b2);
      q[0] = luma;
      q[1] = luma;
      q[2] = luma;
      q[3] = 1.0f;
    } else {
      q[0] = b2;
      q[1] = g2;
      q[2] = r2;
      q[3] = a;
    }
  }
}

} // namespace

OutputMode outputModeOf(int32_t viewMode) {
  if (viewMode == 2)
    return OutputMode::Luma;
  if (viewMode == 4)
    return OutputMode::Mask;
  return OutputMode::Composite;
}

CorrectRowFunction selectCorrectRow(OutputMode mode, bool weightsGiven) {
  // Indexed by output mode, then by where the weights come from.
  static constexpr CorrectRowFunction kRows[3][2] = {
      {correctRow<OutputMode::Composite, false>, correctRow<OutputMode::Composite, true>},
      {correctRow<OutputMode::Luma, false>, correctRow<OutputMode::Luma, true>},
      {correctRow<OutputMode::Mask, false>, correctRow<OutputMode::Mask, true>},
  };
  return kRows[static_cast<int>(mode)][weightsGiven ? 1 : 0];
}

void MaskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c) {
  for (int32_t x = 0; x < width; ++x) {
    const float *p = in + 4 * x;
    const float w = c.kernel(&p[2], &p[1], &p[0], c.qualifier);
    weights[x] = std::isfinite(w) ? w : 0.0f;
  }
}

} // namespace HXFilter
