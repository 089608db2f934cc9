#include "render/VectorArcTangentCheck.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "qualifier/ArcTangent.h"
#include "render/VectorRowSelection.h"

namespace HXFilter {

namespace {

using ArcTangents = void (*)(const float *, const float *, float *, std::size_t);

// Pairs gathered into whole vectors of every set and checked a batch at a time, so that the
// check needs no heap.
class Checker {
public:
  Checker() {
    for (simd::Set set : simd::kVectorSets) {
      const VectorRowTwin *twin = vectorRowTwin(set);
      if (twin != nullptr && simd::processorHas(set))
        sets_[count_++] = twin->arcTangents;
    }
  }

  void add(float y, float x) {
    ys_[filled_] = y;
    xs_[filled_] = x;
    if (++filled_ == kBatch)
      flush();
  }

  bool finish() {
    while (filled_ != 0)
      add(0.25f, 0.75f);
    return same_;
  }

private:
  static constexpr std::size_t kBatch = 16;

  void flush() {
    for (int s = 0; s < count_; ++s) {
      float out[kBatch];
      sets_[s](ys_, xs_, out, kBatch);
      for (std::size_t i = 0; i < kBatch; ++i)
        same_ = same_ && std::bit_cast<uint32_t>(out[i]) ==
                             std::bit_cast<uint32_t>(arcTangent(ys_[i], xs_[i]));
    }
    filled_ = 0;
  }

  ArcTangents sets_[3] = {};
  int count_ = 0;
  float ys_[kBatch] = {}, xs_[kBatch] = {};
  std::size_t filled_ = 0;
  bool same_ = true;
};

// Every quotient in all four quadrants at several scales.
void addQuotient(Checker &checker, float t) {
  for (float scale : {1.0f, 0.3f, 1e-3f, 77.0f}) {
    for (float sy : {1.0f, -1.0f}) {
      for (float sx : {1.0f, -1.0f})
        checker.add(sy * t * scale, sx * scale);
    }
  }
}

// The table: quotients at and beside every bound of the reduction's intervals and a sweep
// between them; zeros of both signs on either side; a grid over the colours' range.
bool checkEverySet() {
  Checker checker;
  for (float bound : {0x1p-29f, 0.4375f, 0.6875f, 1.1875f, 2.4375f, 0x1p25f}) {
    float below = bound, above = bound;
    for (int step = 0; step < 3; ++step) {
      below = std::nextafter(below, 0.0f);
      addQuotient(checker, below);
      addQuotient(checker, above);
      above = std::nextafter(above, 1e30f);
    }
  }
  for (float t = 0x1p-28f; t < 0x1p24f; t *= 1.0905077f)
    addQuotient(checker, t);
  // Zeros against NaN and the infinities too: the lanes pick the zeros' answers only where
  // the other argument is a number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float a : {0.0f, -0.0f}) {
    for (float b : {0.5f, -0.5f, 0.0f, -0.0f, 1.0f, inf, -inf, nan, -nan}) {
      checker.add(a, b);
      checker.add(b, a);
    }
  }
  for (int i = -20; i <= 20; ++i) {
    for (int j = -20; j <= 20; ++j)
      checker.add(static_cast<float>(i) / 40.0f, static_cast<float>(j) / 40.0f);
  }
  return checker.finish();
}

// Made once, when the library is loaded, before any frame; never written again.
const bool kVectorArcTangentAgrees = checkEverySet();

} // namespace

bool vectorArcTangentAgrees() {
  return kVectorArcTangentAgrees;
}

} // namespace HXFilter
