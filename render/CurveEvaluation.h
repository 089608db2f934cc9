// Evaluation of a tone curve, inline so that the row code can evaluate the three channels of a
// pixel side by side; the renderer's InterpolateSpline and EvaluateCurve are these same
// functions. Single precision except the steps marked double, with no fused multiply-add.
#pragma once

#include <cstdint>

namespace HXFilter {

// How the interval around an input is found. Any: by bisection, whatever the order of the
// points. Ascending: for points whose X never decreases (none NaN), by counting the inner
// points that are not above the input, with no chain of dependent steps. On such points the
// bisection's test "x[k] is not above v" holds for a leading run of points and fails for the
// rest, so the bisection ends with lo on the last point of that run, or on the last but one
// point when the run takes in every point: that is the count, for any v, NaN included.
enum class PointOrder { Any, Ascending };

// Whether the n points' X values never decrease; false when one is NaN.
inline bool pointsAscend(const float *x, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    if (!(x[i - 1] <= x[i]))
      return false;
  }
  return true;
}

// The spline's value at v; false when the bracketing points share their X.
template <PointOrder Order = PointOrder::Any>
inline bool interpolateSpline(const float *x, const float *y, const float *d, int32_t n, float v,
                              float *value) {
  if (x == nullptr || y == nullptr || d == nullptr || value == nullptr || n <= 0)
    return false;
  // The bisection decides which interval wins when X values repeat: an input equal to a
  // repeated X settles on the interval that starts at the last point with that X.
  int32_t lo = 0;
  int32_t hi = n - 1;
  if constexpr (Order == PointOrder::Ascending) {
    for (int32_t i = 1; i < n - 1; ++i)
      lo += static_cast<int32_t>(!(x[i] > v));
    hi = n > 1 ? lo + 1 : 0;
  } else {
    // Each step picks its half by masks, not a branch: on pixels the comparison is as good as
    // random, and a mispredicted branch costs more than the step itself.
    while (hi - lo > 1) {
      const int32_t k = (hi + lo) / 2;
      const int32_t above = -static_cast<int32_t>(x[k] > v); // all ones or zero
      hi ^= (hi ^ k) & above;
      lo ^= (lo ^ k) & ~above;
    }
  }
  const float h = x[hi] - x[lo];
  if (h == 0.0f)
    return false;
  const float a = (x[hi] - v) / h;
  const float b = (v - x[lo]) / h;
  const float s = ((a * a * a - a) * d[lo] + (b * b * b - b) * d[hi]) * (h * h);
  const float line = a * y[lo] + b * y[hi];
  *value = static_cast<float>(static_cast<double>(s) / 6.0 + static_cast<double>(line));
  return true;
}

template <PointOrder Order = PointOrder::Any>
inline float evaluateCurve(const float *x, const float *y, const float *d, int32_t n, float v) {
  if (x == nullptr || y == nullptr || n <= 0)
    return v;
  // Outside its points the curve runs on as a straight line through the end point; the cases
  // are tried in this order and every equality is exact.
  const float firstX = x[0];
  const float firstY = y[0];
  if (v < firstX) {
    if (firstY == 0.0f)
      return v - firstX;
    if (firstY == 255.0f)
      return (firstX + 255.0f) - v;
    if (v >= 0.0f)
      return firstY;
    return firstY + v;
  }
  const float lastX = x[n - 1];
  const float lastY = y[n - 1];
  if (v > lastX) {
    if (lastY == 0.0f)
      return lastX - v;
    if (lastY == 255.0f)
      return (v + 255.0f) - lastX;
    if (v <= 255.0f)
      return lastY;
    return v - (255.0f - lastY);
  }
  float value;
  if (interpolateSpline<Order>(x, y, d, n, v, &value))
    return value;
  return v;
}

} // namespace HXFilter
