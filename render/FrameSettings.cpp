#include "render/FrameSettings.h"

#include <algorithm>
#include <cmath>

namespace HXFilter {

namespace {

float sliderValue(ParamRecord *const *parameters, int index) {
  return static_cast<float>(parameters[index]->u.slider.value);
}

int32_t popupValue(ParamRecord *const *parameters, int index) {
  return parameters[index]->u.popup.value;
}

bool checkboxOn(ParamRecord *const *parameters, int index) {
  return parameters[index]->u.checkbox.value != 0;
}

// A slider on the 0..100 scale as a fraction of the whole.
float fraction(ParamRecord *const *parameters, int index) {
  return sliderValue(parameters, index) / 100.0f;
}

// A hue threshold less the offset, brought back once onto the circle.
float hueThreshold(ParamRecord *const *parameters, int index) {
  float hue = fraction(parameters, index) - sliderValue(parameters, HUE_OFFSET);
  if (hue < 0.0f)
    hue = hue + 1.0f;
  return hue;
}

// A blur radius that cannot be computed (a host ratio over 0, a negative aspect under the
// root, an infinite amount) is 0: that blur pass is left out rather than poisoning the mask.
float finiteRadius(double radius) {
  const float narrowed = static_cast<float>(radius);
  return std::isfinite(narrowed) ? narrowed : 0.0f;
}

int32_t nonNegative(int32_t v) {
  return v > 0 ? v : 0;
}

} // namespace

bool hasRenderParameters(ParamRecord *const *parameters) {
  if (parameters == nullptr)
    return false;
  for (int i = 0; i <= kDeclaredParameterCount; ++i) {
    if (parameters[i] == nullptr)
      return false;
  }
  return true;
}

void takeCurveSnapshot(ParamRecord *const *parameters, CurveSnapshot *snapshot) {
  for (int c = 0; c < kCurveCount; ++c) {
    for (int i = 0; i < kPointsPerCurve; ++i) {
      snapshot->x[c][i] = sliderValue(parameters, curvePointXIndex(c, i));
      snapshot->y[c][i] = sliderValue(parameters, curvePointXIndex(c, i) + 1);
    }
  }
}

bool hostRatioValue(HostRatio ratio, double *value) {
  if (ratio.denominator == 0)
    return false;
  *value = static_cast<double>(ratio.numerator) / static_cast<double>(ratio.denominator);
  return true;
}

QualifierSettings qualifierFromParameters(ParamRecord *const *parameters, const HostInput &input) {
  QualifierSettings q{};
  q.hueStartSoftness = fraction(parameters, HUE_START_SOFTNESS);
  q.hueStart = hueThreshold(parameters, HUE_START_THRESHOLD);
  q.hueEndSoftness = fraction(parameters, HUE_END_SOFTNESS);
  q.hueEnd = hueThreshold(parameters, HUE_END_THRESHOLD);
  q.saturationStartSoftness = fraction(parameters, SATURATION_START_SOFTNESS);
  q.saturationStart = fraction(parameters, SATURATION_START_THRESHOLD);
  q.saturationEndSoftness = fraction(parameters, SATURATION_END_SOFTNESS);
  q.saturationEnd = fraction(parameters, SATURATION_END_THRESHOLD);
  q.lumaStartSoftness = fraction(parameters, LUMA_START_SOFTNESS);
  q.lumaStart = fraction(parameters, LUMA_START_THRESHOLD);
  q.lumaEndSoftness = fraction(parameters, LUMA_END_SOFTNESS);
  q.lumaEnd = fraction(parameters, LUMA_END_THRESHOLD);
  q.soften = sliderValue(parameters, SOFTEN);

  // The radii follow the host's scale, so the blur covers the same part of the picture at
  // every preview size; the pixel aspect widens the horizontal one. Double precision.
  q.softenRadiusX = 0.0f;
  q.softenRadiusY = 0.0f;
  if (q.soften != 0.0f) {
    double h = 0, v = 0, a = 0;
    if (hostRatioValue(input.horizontalScale, &h) && hostRatioValue(input.pixelAspect, &a))
      q.softenRadiusX =
          finiteRadius(std::sqrt(((h * 2.0) * h) * a) * static_cast<double>(q.soften));
    if (hostRatioValue(input.verticalScale, &v))
      q.softenRadiusY = finiteRadius(std::sqrt((v * 2.0) * v) * static_cast<double>(q.soften));
  }
  q.edgeThinning = sliderValue(parameters, EDGE_THINNING);
  q.invertMode = popupValue(parameters, INVERT);
  // Equal ends name one point of the circle; only with the end threshold above the start is
  // that the whole circle rather than an empty window.
  q.hueWholeCircle = q.hueStart == q.hueEnd && sliderValue(parameters, HUE_END_THRESHOLD) >
                                                   sliderValue(parameters, HUE_START_THRESHOLD)
                         ? 1
                         : 0;
  return q;
}

void fillCurveCorrectorSettings(ParamRecord *const *parameters, const HostInput &input,
                                const CurveSnapshot &snapshot, CurveCorrectorSettings *settings) {
  settings->viewMode = checkboxOn(parameters, SHOW_MASK) ? static_cast<int32_t>(ViewMask)
                                                         : popupValue(parameters, VIEW_MODE);
  settings->pointCount = kPointsPerCurve;
  settings->masterX = snapshot.x[0];
  settings->masterY = snapshot.y[0];
  settings->redX = snapshot.x[1];
  settings->redY = snapshot.y[1];
  settings->greenX = snapshot.x[2];
  settings->greenY = snapshot.y[2];
  settings->blueX = snapshot.x[3];
  settings->blueY = snapshot.y[3];
  settings->qualifier = qualifierFromParameters(parameters, input);
}

FrameSplit splitFrame(ParamRecord *const *parameters, const ImageBuffer &input,
                      const ImageBuffer &output) {
  FrameSplit split{};
  split.width = std::min(nonNegative(input.width), nonNegative(output.width));
  split.height = std::min(nonNegative(input.height), nonNegative(output.height));
  if (!checkboxOn(parameters, SHOW_SPLIT_VIEW))
    return split;

  // A percent outside 0..100, or not a number, would size the views beyond the frame or
  // make the conversion to an integer undefined: it is brought into range first (NaN as 0,
  // nothing corrected, like a NaN weight).
  double percent = parameters[SPLIT_VIEW_PERCENT]->u.slider.value;
  if (!(percent >= 0.0))
    percent = 0.0;
  percent = std::min(percent, 100.0);
  const int64_t p = static_cast<int32_t>(percent); // toward zero

  // The rectangle the host copies stays inside both frames too.
  split.copyRest = true;
  const int32_t fullWidth = split.width;
  const int32_t fullHeight = split.height;
  if (popupValue(parameters, SPLIT_VIEW_LAYOUT) == 2) { // Vertical: the left columns
    const int64_t s = static_cast<int64_t>(nonNegative(input.width)) * p / 100;
    split.width = static_cast<int32_t>(std::min<int64_t>(s, fullWidth));
    split.rest = HostRect{split.width, 0, fullWidth, fullHeight};
  } else { // Horizontal, and any value but Vertical: the top rows
    const int64_t s = static_cast<int64_t>(nonNegative(input.height)) * p / 100;
    split.height = static_cast<int32_t>(std::min<int64_t>(s, fullHeight));
    split.rest = HostRect{0, split.height, fullWidth, fullHeight};
  }
  return split;
}

} // namespace HXFilter
