// The blur's two recurrences, written once: each is one expression over T, a float for one line
// or a vector of floats for lines side by side (the vector operators round as the scalar ones
// do), so every line gets the same single-precision operations in the same order whatever its
// width. In a namespace of the instruction set the including unit is built for, so that no
// copy built for a wide set stands in for another.
#pragma once

#ifndef RGBCURVES_SIMD_NS
#define RGBCURVES_SIMD_NS baseline
#endif

#include <cstddef>

#include "qualifier/SoftenCoefficients.h"

namespace HXFilter::soften {
inline namespace RGBCURVES_SIMD_NS {

template <class T> struct Coefficients { T a0, a1, a2, a3, b1, b2; };

// Every lane of T holds the coefficient, its bits kept.
template <class T> inline Coefficients<T> coefficientsOf(const SoftenCoefficients &q) {
  const auto all = [](float c) {
    T v{};
    if constexpr (sizeof(T) == sizeof(float))
      v = c;
    else
      for (std::size_t k = 0; k < sizeof(T) / sizeof(float); ++k)
        v[k] = c;
    return v;
  };
  return {all(q.a0), all(q.a1), all(q.a2), all(q.a3), all(q.b1), all(q.b2)};
}

// y+[n] = a1 x[n-1] + a0 x[n] - b1 y+[n-1] - b2 y+[n-2], left to right.
template <class T> inline T forwardSample(const Coefficients<T> &c, T xm1, T x, T yp1, T yp2) {
  return c.a1 * xm1 + c.a0 * x - c.b1 * yp1 - c.b2 * yp2;
}

// y-[n] = a3 x[n+2] + a2 x[n+1] - b1 y-[n+1] - b2 y-[n+2]; the output is y+[n] + y-[n].
template <class T> inline T backwardSample(const Coefficients<T> &c, T xp2, T xp1, T yn1, T yn2) {
  return c.a3 * xp2 + c.a2 * xp1 - c.b1 * yn1 - c.b2 * yn2;
}

// A line's state along each pass; the samples beyond its ends are zeros.
template <class T> struct ForwardState {
  T xm1{}, yp1{}, yp2{};
  T step(const Coefficients<T> &c, T x) {
    const T y = forwardSample(c, xm1, x, yp1, yp2);
    yp2 = yp1;
    yp1 = y;
    xm1 = x;
    return y;
  }
};

template <class T> struct BackwardState {
  T xp1{}, xp2{}, yn1{}, yn2{};
  T step(const Coefficients<T> &c, T x, T forward) {
    const T y = backwardSample(c, xp2, xp1, yn1, yn2);
    yn2 = yn1;
    yn1 = y;
    xp2 = xp1;
    xp1 = x;
    return forward + y;
  }
};

} // namespace RGBCURVES_SIMD_NS
} // namespace HXFilter::soften
