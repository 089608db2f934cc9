// The 64 mask kernels: one body, instantiated once per switch set, so that no kernel tests a
// setting per pixel and each computes only the measures its tests need.
#include "qualifier/QualifierKernels.h"

#include <utility>

#include "qualifier/ColorHelpers.h"

namespace HXFilter {
namespace {

// Each test's membership, or its inverted form under Invert Limit Color.
template <bool Inverted> float lumaTest(float l, const QualifierSettings &s) {
  if constexpr (Inverted)
    return invertedLumaMembership(l, s);
  else
    return lumaMembership(l, s);
}
template <bool Inverted> float saturationTest(float v, const QualifierSettings &s) {
  if constexpr (Inverted)
    return invertedSaturationMembership(v, s);
  else
    return saturationMembership(v, s);
}
template <bool Inverted> float hueTest(float h, const QualifierSettings &s) {
  if constexpr (Inverted)
    return invertedHueMembership(h, s);
  else
    return hueMembership(h, s);
}

template <uint32_t Index>
float qualifierKernel(const float *luma, const float *cb, const float *cr,
                      const QualifierSettings *settings) {
  constexpr bool invertMask = (Index & InvertMask) != 0;
  constexpr bool thin = (Index & ThinEdges) != 0;
  constexpr bool invertLimitColor = (Index & InvertLimitColor) != 0;
  constexpr bool testHue = (Index & SkipHue) == 0;
  constexpr bool testSaturation = (Index & SkipSaturation) == 0;
  constexpr bool testLuma = (Index & SkipLuma) == 0;
  const QualifierSettings &s = *settings;

  // A left-out test contributes no factor at all; the product keeps the order hue, then
  // (saturation, luma).
  float w = 1.0f;
  if constexpr (testLuma) {
    const float l = lumaOf(*luma);
    w = lumaTest<invertLimitColor>(l, s);
  }
  if constexpr (testSaturation) {
    const float v = saturationOf(*cb, *cr);
    const float m = saturationTest<invertLimitColor>(v, s);
    if constexpr (testLuma)
      w = m * w;
    else
      w = m;
  }
  if constexpr (testHue) {
    const float h = hueOf(*cb, *cr);
    const float m = hueTest<invertLimitColor>(h, s);
    if constexpr (testLuma || testSaturation)
      w = m * w;
    else
      w = m;
  }
  if constexpr (thin)
    w = thinEdges(w, s.edgeThinning);
  if constexpr (invertMask)
    w = 1.0f - w;
  return w;
}

template <std::size_t... I>
constexpr std::array<QualifierKernel, sizeof...(I)> makeKernelTable(std::index_sequence<I...>) {
  return {{&qualifierKernel<static_cast<uint32_t>(I)>...}};
}

} // namespace

// constinit: filled at compile time, so no static initialiser can see it empty.
constinit const std::array<QualifierKernel, kQualifierKernelCount> kQualifierKernels =
    makeKernelTable(std::make_index_sequence<kQualifierKernelCount>{});

QualifierKernel QualifierSettings::selectKernel() const {
  return kQualifierKernels[kernelIndex() % kQualifierKernelCount];
}

} // namespace HXFilter
