// The BT.601 and BT.709 luma/chroma matrices in single precision, and their inverses.
#pragma once

#include "imaging/KernelNamespace.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

// Rows Y, Cb, Cr; columns R, G, B. Applied as (m0·R + m1·G) + m2·B in 32-bit floats, the
// order of operations the effect uses for its own luma and chroma.
struct ForwardMatrix {
  float y[3], cb[3], cr[3];
};

// Rows R, G, B; columns Y, Cb, Cr. Applied as (m0·Y + m1·Cb) + m2·Cr.
struct InverseMatrix {
  float r[3], g[3], b[3];
};

// The effect's own constants, exactly as it writes them.
inline constexpr ForwardMatrix kForward601 = {
    {0.299f, 0.587f, 0.114f}, {-0.168736f, -0.331264f, 0.5f}, {0.5f, -0.418688f, -0.081312f}};

namespace detail {

inline constexpr double kKr709 = 0.2126, kKb709 = 0.0722, kKg709 = 1.0 - kKr709 - kKb709;

// Cb = (B − Y) / (2·(1 − Kb)) and Cr = (R − Y) / (2·(1 − Kr)), worked out in double.
inline constexpr ForwardMatrix kForward709 = {
    {float(kKr709), float(kKg709), float(kKb709)},
    {float(-kKr709 / (2.0 * (1.0 - kKb709))), float(-kKg709 / (2.0 * (1.0 - kKb709))), 0.5f},
    {0.5f, float(-kKg709 / (2.0 * (1.0 - kKr709))), float(-kKb709 / (2.0 * (1.0 - kKr709)))}};

// The inverse of the matrix of the single-precision coefficients themselves (not of the
// rounded decimal textbook inverse), computed in double and rounded once to float, so that
// decoding undoes encoding as closely as 32-bit floats allow.
constexpr InverseMatrix invert(const ForwardMatrix &f) {
  const double a = f.y[0], b = f.y[1], c = f.y[2];
  const double d = f.cb[0], e = f.cb[1], g = f.cb[2];
  const double h = f.cr[0], i = f.cr[1], j = f.cr[2];
  const double det = a * (e * j - g * i) - b * (d * j - g * h) + c * (d * i - e * h);
  return InverseMatrix{
      {float((e * j - g * i) / det), float((c * i - b * j) / det), float((b * g - c * e) / det)},
      {float((g * h - d * j) / det), float((a * j - c * h) / det), float((c * d - a * g) / det)},
      {float((d * i - e * h) / det), float((b * h - a * i) / det), float((a * e - b * d) / det)}};
}

} // namespace detail

inline constexpr ForwardMatrix kForward709 = detail::kForward709;
inline constexpr InverseMatrix kInverse601 = detail::invert(kForward601);
inline constexpr InverseMatrix kInverse709 = detail::invert(kForward709);

struct Ycc {
  float y, cb, cr;
};
struct Rgb {
  float r, g, b;
};

inline Ycc encode(const ForwardMatrix &m, Rgb p) {
  return {(m.y[0] * p.r + m.y[1] * p.g) + m.y[2] * p.b,
          (m.cb[0] * p.r + m.cb[1] * p.g) + m.cb[2] * p.b,
          (m.cr[0] * p.r + m.cr[1] * p.g) + m.cr[2] * p.b};
}

inline Rgb decode(const InverseMatrix &m, Ycc p) {
  return {(m.r[0] * p.y + m.r[1] * p.cb) + m.r[2] * p.cr,
          (m.g[0] * p.y + m.g[1] * p.cb) + m.g[2] * p.cr,
          (m.b[0] * p.y + m.b[1] * p.cb) + m.b[2] * p.cr};
}

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
