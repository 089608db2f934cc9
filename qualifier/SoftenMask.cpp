// Separable recursive Gaussian blur of a mask plane: a causal and an anti-causal second-order
// pass per line, four multiplications per sample and pass whatever sigma is.
#include "qualifier/SoftenMask.h"

#include "host/ScratchMemory.h"
#include "qualifier/SoftenCoefficients.h"
#include "qualifier/SoftenRecurrences.h"
#include "qualifier/SoftenTwins.h"
#include "simd/Twins.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace HXFilter {

RGBCURVES_SIMD_DECLARE_TWINS(SoftenTwin, kSoftenTwin)

const SoftenTwin *softenTwin(simd::Set set) {
  static const simd::Twin<SoftenTwin> twins[] =
      RGBCURVES_SIMD_TWINS(SoftenTwin, HXFilter, kSoftenTwin);
  return simd::twinFor(twins, set);
}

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

using namespace soften;

// Filters input[0..length-1] into output, four samples a step.
void filterLine(const SoftenCoefficients &q, const LineBuffers &line, std::ptrdiff_t length) {
  const Coefficients<float> c = coefficientsOf<float>(q);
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

const float *offsetBytes(const float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<const float *>(reinterpret_cast<const unsigned char *>(p) + bytes);
}
float *offsetBytes(float *p, std::ptrdiff_t bytes) {
  return reinterpret_cast<float *>(reinterpret_cast<unsigned char *>(p) + bytes);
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
  const SoftenTwin *twin; // the vector passes; null on the plain path
};

void filterRows(const Pass &pass, const float *source, int32_t sourceRowBytes, float *destination,
                int32_t destinationRowBytes, int32_t width, int32_t height) {
  int32_t row = 0;
  if (pass.twin != nullptr &&
      planesApart(source, sourceRowBytes, destination, destinationRowBytes, width, height))
    row = pass.twin->filterRows(pass.q, source, sourceRowBytes, destination, destinationRowBytes,
                                width, height);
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
  int32_t column = 0;
  if (pass.twin != nullptr) {
    if (planesApart(source, sourceRowBytes, destination, destinationRowBytes, width, height)) {
      pass.twin->filterColumnsBySweep(pass.q, source, fromStep, destination, toStep, width, height,
                                      pass.scratch);
      return;
    }
    // In place: groups of columns whose forward results fit in the scratch block.
    column = pass.twin->filterColumnGroups(pass.q, source, fromStep, destination, toStep, width,
                                           height, pass.scratch, pass.scratchFloats);
  }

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
  // The vector passes of the set the module's switch has chosen (once per call: per frame).
  const Pass pass{q, line, 3 * n + 16, block, softenTwin(simd::moduleSwitch().chosen())};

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
