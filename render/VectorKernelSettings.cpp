/*
 * Derives from a qualifier's settings the constants that the vector rows read in every lane. The
 * kernel index decides which tests and steps run, and each of the three windows goes through
 * rangeOf, which stores its bounds, wrapped widths and reciprocals. The result is usable only when
 * vectorKernelSettings returns true.
 */
#include "render/VectorKernelSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "qualifier/ColorHelpers.h"
#include "render/VectorArcTangentCheck.h"

namespace HXFilter {

namespace {

LaneValue spread(float v) {
  LaneValue spread;
  std::fill(std::begin(spread.lanes), std::end(spread.lanes), v);
  return spread;
}

VectorRange rangeOf(float lowOuter, float start, float end, float highOuter, bool linear) {
  VectorRange r{};
  r.lowOuter = spread(lowOuter), r.start = spread(start), r.end = spread(end);
  r.insideMode = static_cast<int32_t>(windowShape(start, end));
  // On the hue circle a window may cross zero: start 0.9 and end 0.1 give -0.8, wrapped to a width
  // of 0.2.
  r.windowWidth = spread(wrapOnce(end - start));
  const float riseWidth = wrapOnce(start - lowOuter);
  r.riseWidth = spread(riseWidth);
  r.riseReciprocal = spread(reciprocalEstimate(riseWidth));
  const float fallWidth = wrapOnce(highOuter - end);
  r.fallWidth = spread(fallWidth);
  r.fallReciprocal = spread(reciprocalEstimate(fallWidth));
  // No d passes an infinite bound, NaN included, as no d meets the test the hue leaves out.
  r.oneMinusEnd = spread(linear ? 1.0f - end : std::numeric_limits<float>::infinity());
  // Negating the whole test makes a NaN bound set the flag too. With start 1.2, a measure of 0.1
  // gives -1.1, still -0.1 after one wrap.
  r.floors = !(lowOuter <= 1.0f && start <= 1.0f && end <= 1.0f);
  return r;
}

// oneMinusEnd is left out because it is infinite by design for the hue; for the linear windows a
// finite end makes it finite.
bool isFinite(const VectorRange &r) {
  bool finite = true;
  for (const LaneValue *v : {&r.lowOuter, &r.start, &r.end, &r.windowWidth, &r.riseWidth,
                             &r.riseReciprocal, &r.fallWidth, &r.fallReciprocal})
    finite = finite && std::isfinite(v->value());
  return finite;
}

} // namespace

bool vectorKernelSettings(const QualifierSettings &q, VectorKernelSettings *s) {
  const uint32_t index = q.kernelIndex();
  s->testHue = (index & SkipHue) == 0;
  // Only testHue has been written at this point, so the caller must not read the other settings
  // after false.
  if (s->testHue && !vectorArcTangentAgrees())
    return false;
  s->testLuma = (index & SkipLuma) == 0;
  s->testSaturation = (index & SkipSaturation) == 0;
  s->invertLimitColor = (index & InvertLimitColor) != 0;
  s->thin = (index & ThinEdges) != 0;
  s->invertMask = (index & InvertMask) != 0;
  s->luma = rangeOf(q.lumaStart - q.lumaStartSoftness, q.lumaStart, q.lumaEnd,
                    q.lumaEnd + q.lumaEndSoftness, true);
  s->saturation = rangeOf(q.saturationStart - q.saturationStartSoftness, q.saturationStart,
                          q.saturationEnd, q.saturationEnd + q.saturationEndSoftness, true);
  // The hue's outer bounds wrapped onto the circle, as hueRange has them.
  s->hue = rangeOf(wrapTurn(q.hueStart - q.hueStartSoftness), q.hueStart, q.hueEnd,
                   wrapTurn(q.hueEnd + q.hueEndSoftness), false);
  // Luma needs no such flag: it is tested first, so no earlier zero weights could let a group skip
  // it.
  s->saturationFinite = isFinite(s->saturation);
  s->hueFinite = isFinite(s->hue);
  s->thinningExponent = thinningExponent(q.edgeThinning);
  s->thinningIsIdentity = keepsBase(s->thinningExponent);
  return true;
}

} // namespace HXFilter
