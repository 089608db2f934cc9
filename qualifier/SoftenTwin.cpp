#include <cstring>
#include <utility>

#include "qualifier/SoftenRecurrences.h"
#include "qualifier/SoftenTwins.h"
#include "simd/Lanes.h"

namespace HXFilter::RGBCURVES_SIMD_NS {

namespace {

using namespace soften;

// Four lines side by side, for the passes that transpose 4×4 blocks or keep groups of columns
// in scratch; the target's widest vector for the sweep, whose scratch does not grow with it.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneIndices __attribute__((vector_size(16)));
constexpr int kWide = simd::kNativeFloats;
typedef float Wide __attribute__((vector_size(4 * kWide)));

const float *offsetBytes(const float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(p) + bytes);
}
float *offsetBytes(float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(p) + bytes);
}

// 4 * Vectors adjacent columns of a plane filtered down `height` rows; the forward results
// wait in `forward` (forwardStep bytes from row to row). Every row is read before it is
// written, so source and destination may be the same plane.
template <int Vectors>
void filterColumnGroup(const Coefficients<Lanes> &c, const float *source, std::ptrdiff_t sourceStep,
                       float *destination, std::ptrdiff_t destinationStep, float *forward,
                       std::ptrdiff_t forwardStep, int32_t height) {
  ForwardState<Lanes> f[Vectors];
  for (int32_t n = 0; n < height; ++n) {
    const float *in = offsetBytes(source, sourceStep * n);
    float *out = offsetBytes(forward, forwardStep * n);
    for (int v = 0; v < Vectors; ++v)
      simd::store(f[v].step(c, simd::load<Lanes>(in + 4 * v)), out + 4 * v);
  }
  BackwardState<Lanes> b[Vectors];
  for (int32_t n = height - 1; n >= 0; --n) {
    const float *in = offsetBytes(source, sourceStep * n);
    const float *fw = offsetBytes(forward, forwardStep * n);
    float *out = offsetBytes(destination, destinationStep * n);
    Lanes x[Vectors], y[Vectors];
    for (int v = 0; v < Vectors; ++v)
      x[v] = simd::load<Lanes>(in + 4 * v);
    for (int v = 0; v < Vectors; ++v)
      y[v] = b[v].step(c, x[v], simd::load<Lanes>(fw + 4 * v));
    for (int v = 0; v < Vectors; ++v)
      simd::store(y[v], out + 4 * v);
  }
}

int32_t filterColumnGroups(const SoftenCoefficients &q, const float *source,
                           std::ptrdiff_t sourceStep, float *destination,
                           std::ptrdiff_t destinationStep, int32_t width, int32_t height,
                           float *scratch, std::size_t scratchFloats) {
  const Coefficients<Lanes> c = coefficientsOf<Lanes>(q);
  const auto rows = static_cast<std::size_t>(height);
  int32_t column = 0;
  if (8 * rows <= scratchFloats)
    for (; column + 8 <= width; column += 8)
      filterColumnGroup<2>(c, source + column, sourceStep, destination + column, destinationStep,
                           scratch, 8 * sizeof(float), height);
  if (4 * rows <= scratchFloats)
    for (; column + 4 <= width; column += 4)
      filterColumnGroup<1>(c, source + column, sourceStep, destination + column, destinationStep,
                           scratch, 4 * sizeof(float), height);
  return column;
}

// Sample n of four rows as one vector, and back.
Lanes gatherSample(const float *const rows[4], int32_t n) {
  return Lanes{rows[0][n], rows[1][n], rows[2][n], rows[3][n]};
}
void scatterSample(float *const rows[4], int32_t n, Lanes v) {
  for (int k = 0; k < 4; ++k)
    rows[k][n] = v[k];
}

// A 4×4 transpose (unpcklps, unpckhps, movlhps, movhlps).
void transpose(Lanes (&block)[4]) {
  const Lanes t0 = simd::shuffle(block[0], block[1], LaneIndices{0, 4, 1, 5});
  const Lanes t1 = simd::shuffle(block[0], block[1], LaneIndices{2, 6, 3, 7});
  const Lanes t2 = simd::shuffle(block[2], block[3], LaneIndices{0, 4, 1, 5});
  const Lanes t3 = simd::shuffle(block[2], block[3], LaneIndices{2, 6, 3, 7});
  block[0] = simd::shuffle(t0, t2, LaneIndices{0, 1, 4, 5});
  block[1] = simd::shuffle(t0, t2, LaneIndices{2, 3, 6, 7});
  block[2] = simd::shuffle(t1, t3, LaneIndices{0, 1, 4, 5});
  block[3] = simd::shuffle(t1, t3, LaneIndices{2, 3, 6, 7});
}

// Samples n..n+3 of four rows as four vectors (one per sample), and back.
void loadBlock(const float *const rows[4], int32_t n, Lanes (&block)[4]) {
  for (int k = 0; k < 4; ++k)
    block[k] = simd::load<Lanes>(rows[k] + n);
  transpose(block);
}
void storeBlock(float *const rows[4], int32_t n, Lanes (&block)[4]) {
  transpose(block);
  for (int k = 0; k < 4; ++k)
    simd::store(block[k], rows[k] + n);
}

// 4 * Groups rows at a time, out of place: the forward results wait in the destination rows.
// The groups are independent chains, interleaved to overlap their latencies.
template <int Groups>
void filterRowGroups(const Coefficients<Lanes> &c, const float *const source[4 * Groups],
                     float *const destination[4 * Groups], int32_t width) {
  ForwardState<Lanes> f[Groups];
  int32_t n = 0;
  for (; n + 4 <= width; n += 4) {
    Lanes block[Groups][4];
    for (int g = 0; g < Groups; ++g)
      loadBlock(source + 4 * g, n, block[g]);
    for (int k = 0; k < 4; ++k)
      for (int g = 0; g < Groups; ++g)
        block[g][k] = f[g].step(c, block[g][k]);
    for (int g = 0; g < Groups; ++g)
      storeBlock(destination + 4 * g, n, block[g]);
  }
  for (; n < width; ++n)
    for (int g = 0; g < Groups; ++g)
      scatterSample(destination + 4 * g, n, f[g].step(c, gatherSample(source + 4 * g, n)));

  BackwardState<Lanes> b[Groups];
  n = width - 1;
  for (; n >= 0 && (n + 1) % 4 != 0; --n)
    for (int g = 0; g < Groups; ++g) {
      const Lanes x = gatherSample(source + 4 * g, n);
      scatterSample(destination + 4 * g, n, b[g].step(c, x, gatherSample(destination + 4 * g, n)));
    }
  for (; n >= 3; n -= 4) {
    Lanes x[Groups][4], fw[Groups][4];
    for (int g = 0; g < Groups; ++g) {
      loadBlock(source + 4 * g, n - 3, x[g]);
      loadBlock(destination + 4 * g, n - 3, fw[g]);
    }
    for (int k = 3; k >= 0; --k)
      for (int g = 0; g < Groups; ++g)
        fw[g][k] = b[g].step(c, x[g][k], fw[g][k]);
    for (int g = 0; g < Groups; ++g)
      storeBlock(destination + 4 * g, n - 3, fw[g]);
  }
}

int32_t filterRows(const SoftenCoefficients &q, const float *source, int32_t sourceRowBytes,
                   float *destination, int32_t destinationRowBytes, int32_t width, int32_t height) {
  const Coefficients<Lanes> c = coefficientsOf<Lanes>(q);
  const float *in[8];
  float *out[8];
  int32_t row = 0;
  auto take = [&](int count) {
    for (int k = 0; k < count; ++k) {
      in[k] = offsetBytes(source, static_cast<std::ptrdiff_t>(sourceRowBytes) * (row + k));
      out[k] =
          offsetBytes(destination, static_cast<std::ptrdiff_t>(destinationRowBytes) * (row + k));
    }
  };
  for (; row + 8 <= height; row += 8) {
    take(8);
    filterRowGroups<2>(c, in, out, width);
  }
  for (; row + 4 <= height; row += 4) {
    take(4);
    filterRowGroups<1>(c, in, out, width);
  }
  return row;
}

// Columns of a plane apart from the source, swept row by row so that memory is read in order
// and every lane of a row is an independent column. The forward results wait in the
// destination rows; the backward pass keeps y-[n+1] and y-[n+2] in two scratch rows, beside a
// row of zeros for the samples beyond the ends (3 * width floats in all).
void filterColumnsBySweep(const SoftenCoefficients &q, const float *source,
                          std::ptrdiff_t sourceStep, float *destination,
                          std::ptrdiff_t destinationStep, int32_t width, int32_t height,
                          float *scratch) {
  const Coefficients<Wide> c = coefficientsOf<Wide>(q);
  const Coefficients<float> one = coefficientsOf<float>(q);
  const std::size_t rowFloats = static_cast<std::size_t>(width);
  float *zeros = scratch;
  float *later1 = scratch + rowFloats; // y-[n+1]
  float *later2 = later1 + rowFloats;  // y-[n+2]
  std::memset(scratch, 0, 3 * rowFloats * sizeof(float));
  auto sourceRow = [&](int32_t n) -> const float * {
    return n < 0 || n >= height ? zeros : offsetBytes(source, sourceStep * n);
  };
  auto destinationRow = [&](int32_t n) -> float * {
    return n < 0 ? zeros : offsetBytes(destination, destinationStep * n);
  };

  for (int32_t n = 0; n < height; ++n) {
    const float *x = sourceRow(n), *xm1 = sourceRow(n - 1);
    const float *yp1 = destinationRow(n - 1), *yp2 = destinationRow(n - 2);
    float *out = destinationRow(n);
    int32_t i = 0;
    for (; i + kWide <= width; i += kWide)
      simd::store(forwardSample(c, simd::load<Wide>(xm1 + i), simd::load<Wide>(x + i),
                                simd::load<Wide>(yp1 + i), simd::load<Wide>(yp2 + i)),
                  out + i);
    for (; i < width; ++i)
      out[i] = forwardSample(one, xm1[i], x[i], yp1[i], yp2[i]);
  }
  for (int32_t n = height - 1; n >= 0; --n) {
    const float *xp1 = sourceRow(n + 1), *xp2 = sourceRow(n + 2);
    float *out = destinationRow(n);
    int32_t i = 0;
    // y-[n] replaces y-[n+2] column by column, then the two rows trade places.
    for (; i + kWide <= width; i += kWide) {
      const Wide y = backwardSample(c, simd::load<Wide>(xp2 + i), simd::load<Wide>(xp1 + i),
                                    simd::load<Wide>(later1 + i), simd::load<Wide>(later2 + i));
      simd::store(y, later2 + i);
      simd::store(simd::load<Wide>(out + i) + y, out + i);
    }
    for (; i < width; ++i) {
      const float y = backwardSample(one, xp2[i], xp1[i], later1[i], later2[i]);
      later2[i] = y;
      out[i] = out[i] + y;
    }
    std::swap(later1, later2);
  }
}

} // namespace

extern const SoftenTwin kSoftenTwin;
const SoftenTwin kSoftenTwin = {&filterRows, &filterColumnsBySweep, &filterColumnGroups};

} // namespace HXFilter::RGBCURVES_SIMD_NS
