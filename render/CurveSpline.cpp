// The tone curves: active points, the natural spline's second derivatives, and evaluation.
// Arithmetic is single precision except the steps marked double, which widen their operands,
// compute in double and round the result once to single; the build forbids fused
// multiply-adds, so every product and sum below is rounded on its own.
#include <cstddef>

#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveEvaluation.h"
#include "render/FloatBlock.h"

namespace HXFilter {

namespace {
// Splines with up to this many points keep their scratch row on the stack.
constexpr int32_t kStackSplinePoints = 64;

bool isEmptySlot(const float *x, const float *y, int32_t i) {
  return x[i] == 0.0f && y[i] == 0.0f;
}
} // namespace

bool CurveCorrectorFilterRenderer::CountActivePoints(const CurveCorrectorSettings &settings,
                                                     int32_t *masterCount, int32_t *redCount,
                                                     int32_t *greenCount, int32_t *blueCount) {
  if (masterCount == nullptr || redCount == nullptr || greenCount == nullptr ||
      blueCount == nullptr)
    return false;
  const float *xs[4] = {settings.masterX, settings.redX, settings.greenX, settings.blueX};
  const float *ys[4] = {settings.masterY, settings.redY, settings.greenY, settings.blueY};
  int32_t *counts[4] = {masterCount, redCount, greenCount, blueCount};
  const int32_t slots = settings.pointCount > 0 ? settings.pointCount : 0;
  bool seen[4];
  for (int c = 0; c < 4; ++c) {
    // A curve whose arrays are missing has no points, so it maps every input to itself.
    const bool missing = xs[c] == nullptr || ys[c] == nullptr;
    *counts[c] = missing ? 0 : slots;
    seen[c] = missing;
  }
  // Only the trailing run of empty slots is dropped: walk down until a point is seen.
  for (int32_t i = slots - 1; i >= 0; --i) {
    for (int c = 0; c < 4; ++c) {
      if (seen[c])
        continue;
      if (isEmptySlot(xs[c], ys[c], i))
        *counts[c] = i;
      else
        seen[c] = true;
    }
  }
  return true;
}

bool CurveCorrectorFilterRenderer::BuildSecondDerivatives(const float *x, const float *y, int32_t n,
                                                          float *d) {
  if (x == nullptr || y == nullptr || d == nullptr || n <= 0)
    return false;
  float stackScratch[kStackSplinePoints];
  FloatBlock heapScratch;
  float *u = stackScratch;
  if (n - 1 > kStackSplinePoints) {
    if (!heapScratch.take(static_cast<std::size_t>(n - 1), false))
      return false;
    u = heapScratch.data();
  }

  d[0] = 0.0f;
  if (n > 1)
    u[0] = 0.0f;
  for (int32_t i = 1; i + 1 < n; ++i) {
    u[i] = 0.0f;
    d[i] = 0.0f;
    // A point whose X does not lie strictly between its neighbours' is left out of the
    // smoothing: its row stays 0, which acts like a natural end for its neighbours.
    if (!(x[i] > x[i - 1]) || !(x[i + 1] > x[i]))
      continue;
    const float span = x[i + 1] - x[i - 1];
    const float sig = (x[i] - x[i - 1]) / span;
    const float sigD = sig * d[i - 1];
    const float p = static_cast<float>(static_cast<double>(sigD) + 2.0);
    if (p == 0.0f)
      continue;
    d[i] = static_cast<float>((static_cast<double>(sig) - 1.0) / static_cast<double>(p));
    const float t = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    const float sigU = sig * u[i - 1];
    u[i] = static_cast<float>(
        (6.0 * static_cast<double>(t) / static_cast<double>(span) - static_cast<double>(sigU)) /
        static_cast<double>(p));
  }
  d[n - 1] = 0.0f;
  for (int32_t k = n - 2; k >= 0; --k)
    d[k] = d[k + 1] * d[k] + u[k];
  return true;
}

bool CurveCorrectorFilterRenderer::InterpolateSpline(const float *x, const float *y, const float *d,
                                                     int32_t n, float v, float *value) {
  return interpolateSpline(x, y, d, n, v, value);
}

float CurveCorrectorFilterRenderer::EvaluateCurve(const float *x, const float *y, const float *d,
                                                  int32_t n, float v) {
  return evaluateCurve(x, y, d, n, v);
}

} // namespace HXFilter
