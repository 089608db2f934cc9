// Separable recursive Gaussian blur of a mask plane: a causal and an anti-causal second-order
// pass per line, four multiplications per sample and pass whatever sigma is.
#include "qualifier/SoftenMask.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <xmmintrin.h>
#else
// Elsewhere the few SSE operations used here, on the compiler's own vector type.
typedef float __m128 __attribute__((vector_size(16)));
inline __m128 _mm_set1_ps(float v) {
  return __m128{v, v, v, v};
}
inline __m128 _mm_setr_ps(float a, float b, float c, float d) {
  return __m128{a, b, c, d};
}
inline __m128 _mm_loadu_ps(const float *p) {
  __m128 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void _mm_storeu_ps(float *p, __m128 v) {
  std::memcpy(p, &v, sizeof v);
}
inline void _mm_store_ps(float *p, __m128 v) {
  std::memcpy(p, &v, sizeof v);
}
inline __m128 _mm_add_ps(__m128 a, __m128 b) {
  return a + b;
}
#define _MM_TRANSPOSE4_PS(r0, r1, r2, r3)                                                          \
  do {                                                                                             \
    const __m128 t0 = r0, t1 = r1, t2 = r2, t3 = r3;                                               \
    r0 = __m128{t0[0], t1[0], t2[0], t3[0]};                                                       \
    r1 = __m128{t0[1], t1[1], t2[1], t3[1]};                                                       \
    r2 = __m128{t0[2], t1[2], t2[2], t3[2]};                                                       \
    r3 = __m128{t0[3], t1[3], t2[3], t3[3]};                                                       \
  } while (false)
#endif

#include "host/ScratchMemory.h"
#include "qualifier/SoftenCoefficients.h"

namespace HXFilter {

SoftenCoefficients softenCoefficients(double sigma) {
  // The constants are single-precision values widened to double.
  const double alpha = static_cast<double>(1.26f);
  const double omegaScale = static_cast<double>(0.8448f);
  const double cosineWeight = static_cast<double>(0.9629f);
  const double sineWeight = static_cast<double>(1.942f);

  const double e1 = std::exp(-alpha / sigma);
  const double omega = omegaScale / sigma;
  const double c = std::cos(omega);
  const double s = std::sin(omega);
  const double e2 = std::exp(-static_cast<double>(2.52f) / sigma);
  const float r = static_cast<float>(1.0 - 2.0 * c * e1 + e2);
  const double sum =
      2.0 * (cosineWeight * (1.0 - c * e1) / r + sineWeight * (s * e1) / r) - cosineWeight;
  // k normalises the impulse response to a sum of 1.
  const float k = 1.0f / static_cast<float>(sum);

  SoftenCoefficients q;
  q.a0 = k * 0.9629f;
  q.a1 = static_cast<float>(e1 *
                            (static_cast<double>(k * 1.942f) * s - static_cast<double>(q.a0) * c));
  q.b1 = static_cast<float>(-2.0 * e1 * c);
  q.b2 = static_cast<float>(e2);
  q.a2 = q.a1 - q.b1 * q.a0;
  q.a3 = -(q.b2 * q.a0);
  return q;
}

namespace {

// Line buffers, each with room for two samples before and after its length samples. The
// recurrences keep the samples beyond the ends, all zero, in registers and never read the room.
constexpr std::ptrdiff_t kLinePad = 2;

struct LineBuffers {
  float *input;   // x[0..L-1]
  float *forward; // y+[0..L-1]
  float *output;  // y+[0..L-1] + y-[0..L-1]
};

// ---- The recurrences, written once ----
// Each is one expression over T: a float for one line, or Lanes (whose operators are the
// packed SSE operations, which round as the scalar ones do) for four lines side by side, so
// every line gets the same single-precision operations in the same order whatever its width.

// Four floats as the compiler's vector type (__m128 itself carries attributes a template
// argument drops).
typedef float Lanes __attribute__((vector_size(16)));

template <class T> struct Coefficients { T a0, a1, a2, a3, b1, b2; };

inline Coefficients<float> coefficientsOf(const SoftenCoefficients &q) {
  return {q.a0, q.a1, q.a2, q.a3, q.b1, q.b2};
}

inline Coefficients<Lanes> vectorCoefficientsOf(const SoftenCoefficients &q) {
  return {_mm_set1_ps(q.a0), _mm_set1_ps(q.a1), _mm_set1_ps(q.a2),
          _mm_set1_ps(q.a3), _mm_set1_ps(q.b1), _mm_set1_ps(q.b2)};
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

using VectorCoefficients = Coefficients<Lanes>;

// Filters input[0..length-1] into output, four samples a step.
void filterLine(const SoftenCoefficients &q, const LineBuffers &line, std::ptrdiff_t length) {
  const Coefficients<float> c = coefficientsOf(q);
  const float *x = line.input;
  float *forward = line.forward;
  float *out = line.output;

  ForwardState<float> f;
  std::ptrdiff_t n = 0;
  for (; n + 4 <= length; n += 4) {
    forward[n] = f.step(c, x[n]);
    forward[n + 1] = f.step(c, x[n + 1]);
    forward[n + 2] = f.step(c, x[n + 2]);
    forward[n + 3] = f.step(c, x[n + 3]);
  }
  for (; n < length; ++n)
    forward[n] = f.step(c, x[n]);

  BackwardState<float> b;
  n = length - 1;
  for (; n >= 3; n -= 4) {
    out[n] = b.step(c, x[n], forward[n]);
    out[n - 1] = b.step(c, x[n - 1], forward[n - 1]);
    out[n - 2] = b.step(c, x[n - 2], forward[n - 2]);
    out[n - 3] = b.step(c, x[n - 3], forward[n - 3]);
  }
  for (; n >= 0; --n)
    out[n] = b.step(c, x[n], forward[n]);
}

const float *rowOf(const float *plane, int32_t rowBytes, int32_t row) {
  return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(plane) +
                                         static_cast<std::ptrdiff_t>(rowBytes) * row);
}
float *rowOf(float *plane, int32_t rowBytes, int32_t row) {
  return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(plane) +
                                   static_cast<std::ptrdiff_t>(rowBytes) * row);
}

// ---- Several lines at once ----
// Each lane of a vector carries one line through the recurrences above, so the lanes give the
// bits of filterLine. Interleaving independent lines hides the latency of the recurrence,
// which otherwise bounds the speed.

const float *offsetBytes(const float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(p) + bytes);
}
float *offsetBytes(float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(p) + bytes);
}

// 4 * Vectors adjacent columns of a plane filtered in place, down `height` rows; the forward
// results wait in `forward` (forwardStep bytes from row to row). Every row is read before it
// is written, so source and destination may be the same plane.
template <int Vectors>
void filterColumnGroup(const VectorCoefficients &c, const float *source, std::ptrdiff_t sourceStep,
                       float *destination, std::ptrdiff_t destinationStep, float *forward,
                       std::ptrdiff_t forwardStep, int32_t height) {
  ForwardState<Lanes> f[Vectors];
  for (int32_t n = 0; n < height; ++n) {
    const float *in = offsetBytes(source, sourceStep * n);
    float *out = offsetBytes(forward, forwardStep * n);
    for (int v = 0; v < Vectors; ++v)
      _mm_storeu_ps(out + 4 * v, f[v].step(c, _mm_loadu_ps(in + 4 * v)));
  }
  BackwardState<Lanes> b[Vectors];
  for (int32_t n = height - 1; n >= 0; --n) {
    const float *in = offsetBytes(source, sourceStep * n);
    const float *fw = offsetBytes(forward, forwardStep * n);
    float *out = offsetBytes(destination, destinationStep * n);
    __m128 x[Vectors], y[Vectors];
    for (int v = 0; v < Vectors; ++v)
      x[v] = _mm_loadu_ps(in + 4 * v);
    for (int v = 0; v < Vectors; ++v)
      y[v] = b[v].step(c, x[v], _mm_loadu_ps(fw + 4 * v));
    for (int v = 0; v < Vectors; ++v)
      _mm_storeu_ps(out + 4 * v, y[v]);
  }
}

// Sample n of four rows as one vector, and back.
__m128 gatherSample(const float *const rows[4], int32_t n) {
  return _mm_setr_ps(rows[0][n], rows[1][n], rows[2][n], rows[3][n]);
}
void scatterSample(float *const rows[4], int32_t n, __m128 v) {
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, v);
  for (int k = 0; k < 4; ++k)
    rows[k][n] = lanes[k];
}

// Samples n..n+3 of four rows as four vectors (one per sample), and back.
void loadBlock(const float *const rows[4], int32_t n, __m128 block[4]) {
  for (int k = 0; k < 4; ++k)
    block[k] = _mm_loadu_ps(rows[k] + n);
  _MM_TRANSPOSE4_PS(block[0], block[1], block[2], block[3]);
}
void storeBlock(float *const rows[4], int32_t n, __m128 block[4]) {
  _MM_TRANSPOSE4_PS(block[0], block[1], block[2], block[3]);
  for (int k = 0; k < 4; ++k)
    _mm_storeu_ps(rows[k] + n, block[k]);
}

// 4 * Groups rows at a time, out of place: the forward results wait in the destination rows.
// The groups are independent chains, interleaved to overlap their latencies.
template <int Groups>
void filterRowGroups(const VectorCoefficients &c, const float *const source[4 * Groups],
                     float *const destination[4 * Groups], int32_t width) {
  ForwardState<Lanes> f[Groups];
  int32_t n = 0;
  for (; n + 4 <= width; n += 4) {
    __m128 block[Groups][4];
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
      const __m128 x = gatherSample(source + 4 * g, n);
      scatterSample(destination + 4 * g, n, b[g].step(c, x, gatherSample(destination + 4 * g, n)));
    }
  for (; n >= 3; n -= 4) {
    __m128 x[Groups][4], fw[Groups][4];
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

// Columns of a plane apart from the source, swept row by row so that memory is read in order
// and every lane of a row is an independent column. The forward results wait in the
// destination rows; the backward pass keeps y-[n+1] and y-[n+2] in two scratch rows, beside a
// row of zeros for the samples beyond the ends (3 * width floats in all).
void filterColumnsBySweep(const SoftenCoefficients &q, const float *source,
                          std::ptrdiff_t sourceStep, float *destination,
                          std::ptrdiff_t destinationStep, int32_t width, int32_t height,
                          float *scratch) {
  const VectorCoefficients c = vectorCoefficientsOf(q);
  const Coefficients<float> one = coefficientsOf(q);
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
    for (; i + 4 <= width; i += 4) {
      _mm_storeu_ps(out + i, forwardSample(c, _mm_loadu_ps(xm1 + i), _mm_loadu_ps(x + i),
                                           _mm_loadu_ps(yp1 + i), _mm_loadu_ps(yp2 + i)));
    }
    for (; i < width; ++i)
      out[i] = forwardSample(one, xm1[i], x[i], yp1[i], yp2[i]);
  }
  for (int32_t n = height - 1; n >= 0; --n) {
    const float *xp1 = sourceRow(n + 1), *xp2 = sourceRow(n + 2);
    float *out = destinationRow(n);
    int32_t i = 0;
    // y-[n] replaces y-[n+2] column by column, then the two rows trade places.
    for (; i + 4 <= width; i += 4) {
      const __m128 y = backwardSample(c, _mm_loadu_ps(xp2 + i), _mm_loadu_ps(xp1 + i),
                                      _mm_loadu_ps(later1 + i), _mm_loadu_ps(later2 + i));
      _mm_storeu_ps(later2 + i, y);
      _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), y));
    }
    for (; i < width; ++i) {
      const float y = backwardSample(one, xp2[i], xp1[i], later1[i], later2[i]);
      later2[i] = y;
      out[i] = out[i] + y;
    }
    std::swap(later1, later2);
  }
}

// ---- Whole planes ----

// memmove, not memcpy: the planes may be the same.
void copyPlane(const float *source, int32_t sourceRowBytes, float *destination,
               int32_t destinationRowBytes, int32_t width, int32_t height) {
  const std::size_t rowSize = static_cast<std::size_t>(width) * sizeof(float);
  const auto packed = static_cast<int64_t>(rowSize);
  if (sourceRowBytes == packed && destinationRowBytes == packed) {
    if (source != destination)
      std::memmove(destination, source, rowSize * static_cast<std::size_t>(height));
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    const float *from = rowOf(source, sourceRowBytes, row);
    float *to = rowOf(destination, destinationRowBytes, row);
    if (from != to)
      std::memmove(to, from, rowSize);
  }
}

// The bytes a plane covers, for either sign of its row distance.
struct ByteRange {
  std::uintptr_t begin, end;
};
ByteRange bytesOf(const float *plane, int32_t rowBytes, int32_t width, int32_t height) {
  const auto first = reinterpret_cast<std::uintptr_t>(plane);
  const std::ptrdiff_t span = static_cast<std::ptrdiff_t>(rowBytes) * (height - 1);
  const std::uintptr_t low = span < 0 ? first - static_cast<std::uintptr_t>(-span) : first;
  const std::uintptr_t high = span < 0 ? first : first + static_cast<std::uintptr_t>(span);
  return {low, high + static_cast<std::uintptr_t>(width) * sizeof(float)};
}
bool planesApart(const float *a, int32_t aRowBytes, const float *b, int32_t bRowBytes,
                 int32_t width, int32_t height) {
  const ByteRange ra = bytesOf(a, aRowBytes, width, height);
  const ByteRange rb = bytesOf(b, bRowBytes, width, height);
  return ra.end <= rb.begin || rb.end <= ra.begin;
}

struct Pass {
  const SoftenCoefficients &q;
  const LineBuffers &line;
  std::size_t scratchFloats; // the whole scratch block, reused by the vector paths
  float *scratch;
};

void filterRows(const Pass &pass, const float *source, int32_t sourceRowBytes, float *destination,
                int32_t destinationRowBytes, int32_t width, int32_t height) {
  int32_t row = 0;
  if (planesApart(source, sourceRowBytes, destination, destinationRowBytes, width, height)) {
    const VectorCoefficients c = vectorCoefficientsOf(pass.q);
    const float *in[8];
    float *out[8];
    auto take = [&](int count) {
      for (int k = 0; k < count; ++k) {
        in[k] = rowOf(source, sourceRowBytes, row + k);
        out[k] = rowOf(destination, destinationRowBytes, row + k);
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
  }
  const std::size_t rowSize = static_cast<std::size_t>(width) * sizeof(float);
  for (; row < height; ++row) {
    // The row is in the input line before anything is written, so the output may go straight
    // into the destination row, also when it is the source row.
    std::memcpy(pass.line.input, rowOf(source, sourceRowBytes, row), rowSize);
    const LineBuffers direct{pass.line.input, pass.line.forward,
                             rowOf(destination, destinationRowBytes, row)};
    filterLine(pass.q, direct, width);
  }
}

void filterColumns(const Pass &pass, const float *source, int32_t sourceRowBytes,
                   float *destination, int32_t destinationRowBytes, int32_t width, int32_t height) {
  const std::ptrdiff_t fromStep = sourceRowBytes;
  const std::ptrdiff_t toStep = destinationRowBytes;
  if (planesApart(source, sourceRowBytes, destination, destinationRowBytes, width, height)) {
    filterColumnsBySweep(pass.q, source, fromStep, destination, toStep, width, height,
                         pass.scratch);
    return;
  }
  // In place: groups of columns whose forward results fit in the scratch block.
  const VectorCoefficients c = vectorCoefficientsOf(pass.q);
  const auto rows = static_cast<std::size_t>(height);
  int32_t column = 0;
  if (8 * rows <= pass.scratchFloats)
    for (; column + 8 <= width; column += 8)
      filterColumnGroup<2>(c, source + column, fromStep, destination + column, toStep, pass.scratch,
                           8 * sizeof(float), height);
  if (4 * rows <= pass.scratchFloats)
    for (; column + 4 <= width; column += 4)
      filterColumnGroup<1>(c, source + column, fromStep, destination + column, toStep, pass.scratch,
                           4 * sizeof(float), height);

  // The columns left over, one at a time through the line buffers.
  for (; column < width; ++column) {
    const float *in = source + column;
    for (int32_t row = 0; row < height; ++row)
      pass.line.input[row] = *offsetBytes(in, fromStep * row);
    filterLine(pass.q, pass.line, height);
    float *out = destination + column;
    for (int32_t row = 0; row < height; ++row)
      *offsetBytes(out, toStep * row) = pass.line.output[row];
  }
}

} // namespace

void SoftenMask(const float *source, int32_t sourceRowBytes, float *destination,
                int32_t destinationRowBytes, int32_t width, int32_t height, double sigma,
                uint32_t mode) {
  if (width < 1 || height < 1)
    return;
  // NaN and infinite sigma have no meaningful filter and are treated as 0.
  if (!(sigma > 0.0) || !std::isfinite(sigma)) {
    copyPlane(source, sourceRowBytes, destination, destinationRowBytes, width, height);
    return;
  }
  const bool alongRows = (mode & SoftenAlongRows) != 0;
  const bool alongColumns = (mode & SoftenAlongColumns) != 0;
  if (!alongRows && !alongColumns)
    return;

  const SoftenCoefficients q = softenCoefficients(sigma);

  // One input line, one forward line and one output line of n samples, each padded by two
  // zeros on either side: 4 * (3n + 16) bytes leaves room for the padding.
  const std::size_t n = static_cast<std::size_t>(width > height ? width : height);
  const std::size_t lineFloats = n + 2 * kLinePad;
  StackScratch stack;
  ScratchMemory scratch(sizeof(float) * (3 * n + 16), stack);
  if (scratch.data() == nullptr) {
    // Without line buffers each pass leaves its lines unfiltered, so the mask is at worst
    // unsoftened rather than lost.
    copyPlane(source, sourceRowBytes, destination, destinationRowBytes, width, height);
    return;
  }
  float *block = static_cast<float *>(scratch.data());
  const LineBuffers line{block + kLinePad, block + lineFloats + kLinePad,
                         block + 2 * lineFloats + kLinePad};
  const Pass pass{q, line, 3 * n + 16, block};

  if (alongRows)
    filterRows(pass, source, sourceRowBytes, destination, destinationRowBytes, width, height);
  if (alongColumns) {
    const float *columnSource = alongRows ? destination : source;
    const int32_t columnSourceRowBytes = alongRows ? destinationRowBytes : sourceRowBytes;
    filterColumns(pass, columnSource, columnSourceRowBytes, destination, destinationRowBytes, width,
                  height);
  }
}

} // namespace HXFilter
