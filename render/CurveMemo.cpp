#include "render/CurveMemo.h"

#include <cstring>
#include <limits>

#include "imaging/ImageConversion.h"

namespace HXFilter {

namespace {

// A curve without arrays or points maps every input to itself.
bool isIdentity(const CurveRef &c) {
  return c.x == nullptr || c.y == nullptr || c.n <= 0;
}

bool sameFloats(const float *a, const float *b, int32_t n) {
  return std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(float)) == 0;
}

// Whether two curves are the same function: evaluation reads nothing but the n entries of the
// three arrays, so equal bits there give equal results.
bool sameCurve(const CurveRef &a, const CurveRef &b) {
  if (isIdentity(a) || isIdentity(b))
    return isIdentity(a) && isIdentity(b);
  if (a.n != b.n || (a.d == nullptr) != (b.d == nullptr))
    return false;
  return sameFloats(a.x, b.x, a.n) && sameFloats(a.y, b.y, a.n) &&
         (a.d == nullptr || sameFloats(a.d, b.d, a.n));
}

} // namespace

CurvePath memoPathFor(PixelFormatCode sourceFormat, int64_t pixels) {
  CurvePath memo = CurvePath::Evaluated;
  if (sourceFormat == kPixelFormatBGRA_8)
    memo = CurvePath::Memo8;
  else if (sourceFormat == kPixelFormatBGRA_16)
    memo = CurvePath::Memo16;
  const int32_t codeMax = memoCodeMax(memo);
  return codeMax > 0 && pixels > codeMax ? memo : CurvePath::Evaluated;
}

int32_t memoCodeMax(CurvePath path) {
  switch (path) {
  case CurvePath::Memo8:
    return 255;
  case CurvePath::Memo16:
    return 65535;
  default:
    return 0;
  }
}

bool CurveMemos::take(CurvePath path, const CurveRef &red, const CurveRef &green,
                      const CurveRef &blue) {
  for (float *&m : memos_)
    m = nullptr;
  block_.release();
  path_ = CurvePath::Evaluated;
  const int32_t codeMax = memoCodeMax(path);
  if (codeMax <= 0)
    return false;
  const CurveRef *curves[3] = {&red, &green, &blue};
  int owner[3]; // the first channel with the same curve
  int distinct = 0;
  for (int c = 0; c < 3; ++c) {
    owner[c] = c;
    for (int earlier = 0; earlier < c; ++earlier) {
      if (owner[earlier] == earlier && sameCurve(*curves[c], *curves[earlier])) {
        owner[c] = earlier;
        break;
      }
    }
    distinct += owner[c] == c ? 1 : 0;
  }
  const std::size_t memoFloats = (static_cast<std::size_t>(codeMax) + 1) * kCurveMemoSlotFloats;
  if (!block_.take(memoFloats * static_cast<std::size_t>(distinct), false))
    return false;
  float *next = block_.data();
  for (int c = 0; c < 3; ++c) {
    if (owner[c] != c) {
      memos_[c] = memos_[owner[c]];
      continue;
    }
    memos_[c] = next;
    for (std::size_t i = 0; i < memoFloats; i += kCurveMemoSlotFloats) {
      next[i] = std::numeric_limits<float>::quiet_NaN();
      next[i + 1] = 0.0f;
    }
    next += memoFloats;
  }
  path_ = path;
  return true;
}

namespace {

// Codes first to first + count − 1 as pixels (k, k, k, k) of the format, converted into
// workingRow.
template <typename Code>
void convertCodes(int32_t first, int32_t count, int32_t number, float *workingRow) {
  constexpr int32_t kChunk = 1024;
  Code pixels[4 * kChunk];
  for (int32_t done = 0; done < count; done += kChunk) {
    const int32_t n = count - done < kChunk ? count - done : kChunk;
    for (int32_t k = 0; k < n; ++k) {
      for (int c = 0; c < 4; ++c)
        pixels[4 * k + c] = static_cast<Code>(first + done + k);
    }
    IR_Convert(pixels, 0, number, workingRow + 4 * static_cast<std::size_t>(done), 0,
               kIRFormatBGRA_Float, n, 1, 4);
  }
}

} // namespace

void CurveMemos::learnCodes(PixelFormatCode format, CurveMemoLearner learn, const CurveRef &master,
                            const CurveRef &red, const CurveRef &green, const CurveRef &blue,
                            float *workingRow, int32_t chunk) {
  const int32_t codeMax = memoCodeMax(path_);
  if (codeMax <= 0 || learn == nullptr || chunk <= 0)
    return;
  const int32_t number = BEToIRPixelFormat(SDKToBEPixelFormat(format));
  const CurveRef *curves[3] = {&red, &green, &blue};
  for (int32_t first = 0; first <= codeMax; first += chunk) {
    const int32_t count = codeMax + 1 - first < chunk ? codeMax + 1 - first : chunk;
    if (codeMax == 255)
      convertCodes<uint8_t>(first, count, number, workingRow);
    else
      convertCodes<uint16_t>(first, count, number, workingRow);
    // The working layout is blue, green, red: channel c of the memos is float 2 − c.
    for (int c = 0; c < 3; ++c) {
      bool shared = false; // and then learnt with its first channel
      for (int earlier = 0; earlier < c; ++earlier)
        shared = shared || memos_[earlier] == memos_[c];
      if (!shared)
        learn(path_, memos_[c], *curves[c], master, workingRow + (2 - c), 4, count);
    }
  }
}

} // namespace HXFilter
