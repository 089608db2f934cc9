#include "render/CorrectRow.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

#include "qualifier/QualifierFormulas.h"
#include "render/CurveEvaluation.h"
#include "render/CurveMemo.h"

namespace HXFilter {

namespace {

template <PointOrder Order = PointOrder::Any>
inline float evaluate(const CurveRef &curve, float v) {
  return evaluateCurve<Order>(curve.x, curve.y, curve.d, curve.n, v);
}

// One channel through its own curve and then the master curve, on the 0..255 scale, brought
// back to the working scale.
inline float curvedValue(const CurveRef &channel, const CurveRef &master, float value) {
  return evaluate(master, evaluate(channel, value * 255.0f)) / 255.0f;
}

// The same through a memo of the channel: the slot of the code nearest value answers when it
// holds exactly value's bits, and otherwise learns value's result. Values outside the codes'
// range, NaN among them, are evaluated.
template <int32_t CodeMax>
inline float memoisedValue(float *memo, const CurveRef &channel, const CurveRef &master,
                           float value) {
  float *slot = curveMemoSlot<CodeMax>(memo, value);
  if (slot == nullptr)
    return curvedValue(channel, master, value);
  if (std::bit_cast<uint32_t>(slot[0]) == std::bit_cast<uint32_t>(value))
    return slot[1];
  const float curved = curvedValue(channel, master, value);
  slot[0] = value; // never NaN here, so the store keeps its bits
  slot[1] = curved;
  return curved;
}

template <CurvePath Path>
inline float memoisedCurve(float *memo, const CurveRef &channel, const CurveRef &master,
                           float value) {
  if constexpr (Path == CurvePath::Memo16)
    return memoisedValue<65535>(memo, channel, master, value);
  else
    return memoisedValue<255>(memo, channel, master, value);
}

// The change weighted by w.
inline float blend(float curved, float value, float w) {
  return (curved - value) * w + value;
}

inline float lumaOf(float r, float g, float b) {
  return formula::luma(r, g, b);
}

template <OutputMode Mode, WeightSource Weights, CurvePath Path>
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
    if constexpr (Weights == WeightSource::Plane) {
      w = weights[x];
    } else if constexpr (Weights == WeightSource::Constant) {
      w = c.constantWeight;
    } else {
      const float luma = lumaOf(r, g, b);
      const float cb = formula::blueDifference(r, g, b);
      const float cr = formula::redDifference(r, g, b);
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
      if constexpr (Path == CurvePath::Evaluated || Path == CurvePath::EvaluatedAscending) {
        // The three channel curves and then the master curve thrice: each evaluation is a
        // long chain of dependent steps, and independent ones side by side can overlap.
        constexpr PointOrder order =
            Path == CurvePath::Evaluated ? PointOrder::Any : PointOrder::Ascending;
        const float redCurved = evaluate<order>(c.red, r * 255.0f);
        const float greenCurved = evaluate<order>(c.green, g * 255.0f);
        const float blueCurved = evaluate<order>(c.blue, b * 255.0f);
        r2 = blend(evaluate<order>(c.master, redCurved) / 255.0f, r, w);
        g2 = blend(evaluate<order>(c.master, greenCurved) / 255.0f, g, w);
        b2 = blend(evaluate<order>(c.master, blueCurved) / 255.0f, b, w);
      } else {
        r2 = blend(memoisedCurve<Path>(c.memos[0], c.red, c.master, r), r, w);
        g2 = blend(memoisedCurve<Path>(c.memos[1], c.green, c.master, g), g, w);
        b2 = blend(memoisedCurve<Path>(c.memos[2], c.blue, c.master, b), b, w);
      }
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

constexpr int kWeightSources = 3;
constexpr int kCurvePaths = 4;

// Indexed by output mode, weight source and curve path, in the order of their enumerators.
// The mask mode evaluates no curve, so all its paths are one function.
template <std::size_t... I> constexpr auto makeRowTable(std::index_sequence<I...>) {
  constexpr auto row = []<std::size_t Index>() -> CorrectRowFunction {
    constexpr auto mode = static_cast<OutputMode>(Index / (kWeightSources * kCurvePaths));
    constexpr auto weights = static_cast<WeightSource>(Index / kCurvePaths % kWeightSources);
    constexpr auto path = mode == OutputMode::Mask ? CurvePath::Evaluated
                                                   : static_cast<CurvePath>(Index % kCurvePaths);
    return &correctRow<mode, weights, path>;
  };
  return std::array<CorrectRowFunction, sizeof...(I)>{row.template operator()<I>()...};
}

constexpr auto kRows = makeRowTable(std::make_index_sequence<3 * kWeightSources * kCurvePaths>{});

} // namespace

OutputMode outputModeOf(int32_t viewMode) {
  if (viewMode == 2)
    return OutputMode::Luma;
  if (viewMode == 4)
    return OutputMode::Mask;
  return OutputMode::Composite;
}

CorrectRowFunction selectCorrectRow(OutputMode mode, WeightSource weights, CurvePath curves) {
  const std::size_t index =
      (static_cast<std::size_t>(mode) * kWeightSources + static_cast<std::size_t>(weights)) *
          kCurvePaths +
      static_cast<std::size_t>(curves);
  return kRows[index];
}

float memoisedCurveValue(CurvePath path, float *memo, const CurveRef &channel,
                         const CurveRef &master, float value) {
  if (path == CurvePath::Memo16)
    return memoisedCurve<CurvePath::Memo16>(memo, channel, master, value);
  return memoisedCurve<CurvePath::Memo8>(memo, channel, master, value);
}

bool kernelIgnoresColour(uint32_t kernelIndex) {
  constexpr uint32_t kAllTestsSkipped = SkipHue | SkipSaturation | SkipLuma;
  return (kernelIndex & kAllTestsSkipped) == kAllTestsSkipped;
}

float colourFreeWeight(const RowCorrection &c) {
  const float none = 0.0f; // read by no test of the kernel
  return c.kernel(&none, &none, &none, c.qualifier);
}

void MaskRowFromVUYA(const float *in, float *weights, int32_t width, const RowCorrection &c) {
  for (int32_t x = 0; x < width; ++x) {
    const float *p = in + 4 * x;
    const float w = c.kernel(&p[2], &p[1], &p[0], c.qualifier);
    weights[x] = std::isfinite(w) ? w : 0.0f;
  }
}

} // namespace HXFilter
