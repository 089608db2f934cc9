// Separable recursive Gaussian blur of a mask plane: a causal and an anti-causal second-order
// pass per line, four multiplications per sample and pass whatever sigma is.
#include "qualifier/SoftenMask.h"

#include <cmath>
#include <cstddef>
#include <cstring>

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

// Line buffers: each holds two zero samples before and after its length samples.
constexpr std::ptrdiff_t kLinePad = 2;

struct LineBuffers {
  float *input;   // x[0..L-1], zero at -2, -1, L, L+1
  float *forward; // y+[0..L-1], zero at -2, -1
  float *output;  // y+ + y-
};

// Filters input[0..length-1] into output. The loops run four samples a step, each sample with
// exactly the expression of the plain recurrence, so the unrolling changes no bit.
void filterLine(const SoftenCoefficients &q, const LineBuffers &line, std::ptrdiff_t length) {
  const float a0 = q.a0, a1 = q.a1, a2 = q.a2, a3 = q.a3, b1 = q.b1, b2 = q.b2;
  const float *x = line.input;
  float *forward = line.forward;
  float *out = line.output;

  float yp1 = 0.0f, yp2 = 0.0f; // y+[n-1], y+[n-2]
  float xm1 = 0.0f;             // x[n-1]
  std::ptrdiff_t n = 0;
#define HX_FORWARD_STEP(i)                                                                         \
  {                                                                                                \
    const float xi = x[i];                                                                         \
    const float y = a1 * xm1 + a0 * xi - b1 * yp1 - b2 * yp2;                                      \
    forward[i] = y;                                                                                \
    yp2 = yp1;                                                                                     \
    yp1 = y;                                                                                       \
    xm1 = xi;                                                                                      \
  }
  for (; n + 4 <= length; n += 4) {
    HX_FORWARD_STEP(n)
    HX_FORWARD_STEP(n + 1)
    HX_FORWARD_STEP(n + 2)
    HX_FORWARD_STEP(n + 3)
  }
  for (; n < length; ++n)
    HX_FORWARD_STEP(n)
#undef HX_FORWARD_STEP

  float yn1 = 0.0f, yn2 = 0.0f; // y-[n+1], y-[n+2]
  float xp1 = 0.0f, xp2 = 0.0f; // x[n+1], x[n+2]
  n = length - 1;
#define HX_BACKWARD_STEP(i)                                                                        \
  {                                                                                                \
    const float y = a3 * xp2 + a2 * xp1 - b1 * yn1 - b2 * yn2;                                     \
    out[i] = forward[i] + y;                                                                       \
    yn2 = yn1;                                                                                     \
    yn1 = y;                                                                                       \
    xp2 = xp1;                                                                                     \
    xp1 = x[i];                                                                                    \
  }
  for (; n >= 3; n -= 4) {
    HX_BACKWARD_STEP(n)
    HX_BACKWARD_STEP(n - 1)
    HX_BACKWARD_STEP(n - 2)
    HX_BACKWARD_STEP(n - 3)
  }
  for (; n >= 0; --n)
    HX_BACKWARD_STEP(n)
#undef HX_BACKWARD_STEP
}

const float *rowOf(const float *plane, int32_t rowBytes, int32_t row) {
  return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(plane) +
                                         static_cast<std::ptrdiff_t>(rowBytes) * row);
}
float *rowOf(float *plane, int32_t rowBytes, int32_t row) {
  return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(plane) +
                                   static_cast<std::ptrdiff_t>(rowBytes) * row);
}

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

void filterRows(const SoftenCoefficients &q, const LineBuffers &line, const float *source,
                int32_t sourceRowBytes, float *destination, int32_t destinationRowBytes,
                int32_t width, int32_t height) {
  const std::size_t rowSize = static_cast<std::size_t>(width) * sizeof(float);
  for (int32_t row = 0; row < height; ++row) {
    // The row is in the input line before anything is written, so the output may go straight
    // into the destination row, also when it is the source row.
    std::memcpy(line.input, rowOf(source, sourceRowBytes, row), rowSize);
    const LineBuffers direct{line.input, line.forward,
                             rowOf(destination, destinationRowBytes, row)};
    filterLine(q, direct, width);
  }
}

void filterColumns(const SoftenCoefficients &q, const LineBuffers &line, const float *source,
                   int32_t sourceRowBytes, float *destination, int32_t destinationRowBytes,
                   int32_t width, int32_t height) {
  const auto *from = reinterpret_cast<const unsigned char *>(source);
  auto *to = reinterpret_cast<unsigned char *>(destination);
  const std::ptrdiff_t fromStep = sourceRowBytes;
  const std::ptrdiff_t toStep = destinationRowBytes;
  for (int32_t column = 0; column < width; ++column) {
    const unsigned char *in = from + static_cast<std::ptrdiff_t>(column) * 4;
    for (int32_t row = 0; row < height; ++row, in += fromStep)
      std::memcpy(&line.input[row], in, sizeof(float));
    filterLine(q, line, height);
    unsigned char *out = to + static_cast<std::ptrdiff_t>(column) * 4;
    for (int32_t row = 0; row < height; ++row, out += toStep)
      std::memcpy(out, &line.output[row], sizeof(float));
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
  std::memset(block, 0, sizeof(float) * 3 * lineFloats);
  const LineBuffers line{block + kLinePad, block + lineFloats + kLinePad,
                         block + 2 * lineFloats + kLinePad};

  if (alongRows)
    filterRows(q, line, source, sourceRowBytes, destination, destinationRowBytes, width, height);
  if (alongColumns) {
    const float *columnSource = alongRows ? destination : source;
    const int32_t columnSourceRowBytes = alongRows ? destinationRowBytes : sourceRowBytes;
    filterColumns(q, line, columnSource, columnSourceRowBytes, destination, destinationRowBytes,
                  width, height);
  }
}

} // namespace HXFilter
