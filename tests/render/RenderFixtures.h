// Settings records for the renderer's tests: every curve the identity, the qualifier
// covering everything, as the render command fills them from default parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "interface/HostInterface.h"
#include "params/ParameterIndex.h"
#include "render/CorrectRow.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/CurveCorrectorSettings.h"

namespace rendertest {

struct CurvePoint {
  float x, y;
};

// The eight arrays and the record that points into them.
class TestSettings {
public:
  TestSettings() {
    for (int c = 0; c < 4; ++c)
      setCurve(c, {{0, 0}, {255, 255}});
    record.viewMode = HXFilter::ViewComposite;
    record.pointCount = 16;
    record.masterX = x[0], record.masterY = y[0];
    record.redX = x[1], record.redY = y[1];
    record.greenX = x[2], record.greenY = y[2];
    record.blueX = x[3], record.blueY = y[3];
    HXFilter::QualifierSettings &q = record.qualifier;
    q = {};
    q.hueStart = 0.5f;
    q.hueEnd = 0.5f;
    q.hueWholeCircle = 1;
    q.saturationEnd = 1.0f;
    q.lumaEnd = 1.0f;
    q.invertMode = 1;
  }
  TestSettings(const TestSettings &) = delete;
  TestSettings &operator=(const TestSettings &) = delete;

  // Curve 0 master, 1 red, 2 green, 3 blue; slots after the points are (0, 0).
  void setCurve(int curve, const std::vector<CurvePoint> &points) {
    std::fill(x[curve], x[curve] + 16, 0.0f);
    std::fill(y[curve], y[curve] + 16, 0.0f);
    for (size_t i = 0; i < points.size() && i < 16; ++i) {
      x[curve][i] = points[i].x;
      y[curve][i] = points[i].y;
    }
  }

  // Limits the qualifier to luma from start to end, without ramps.
  void selectLuma(float start, float end) {
    record.qualifier.lumaStart = start;
    record.qualifier.lumaEnd = end;
  }

  HXFilter::CurveCorrectorSettings record{};

private:
  float x[4][16];
  float y[4][16];
};

// The four curves of a settings record prepared as the row pipeline prepares them, and the
// row correction that reads them with the record's kernel.
class PreparedCurves {
public:
  explicit PreparedCurves(const HXFilter::CurveCorrectorSettings &r) {
    using HXFilter::CurveCorrectorFilterRenderer;
    int32_t n[4];
    CurveCorrectorFilterRenderer::CountActivePoints(r, &n[0], &n[1], &n[2], &n[3]);
    const float *xs[4] = {r.masterX, r.redX, r.greenX, r.blueX};
    const float *ys[4] = {r.masterY, r.redY, r.greenY, r.blueY};
    HXFilter::CurveRef refs[4];
    for (int c = 0; c < 4; ++c) {
      CurveCorrectorFilterRenderer::BuildSecondDerivatives(xs[c], ys[c], n[c], d[c]);
      refs[c] = HXFilter::CurveRef{xs[c], ys[c], d[c], n[c]};
    }
    correction = HXFilter::RowCorrection{
        refs[0], refs[1], refs[2], refs[3], r.qualifier.selectKernel(), &r.qualifier};
  }
  PreparedCurves(const PreparedCurves &) = delete;
  PreparedCurves &operator=(const PreparedCurves &) = delete;

  float d[4][16] = {}; // zero-filled, as the pipeline takes its tables
  HXFilter::RowCorrection correction{};
};

// A parameter list holding the default values, as the host hands it over.
class Parameters {
public:
  Parameters() : records_(HXFilter::kDeclaredParameterCount + 1), pointers_(records_.size()) {
    for (size_t i = 0; i < records_.size(); ++i)
      pointers_[i] = &records_[i];
    popup(HXFilter::VIEW_MODE) = 1;
    popup(HXFilter::SPLIT_VIEW_LAYOUT) = 1;
    slider(HXFilter::SPLIT_VIEW_PERCENT) = 50;
    for (int c = 0; c < HXFilter::kCurveCount; ++c) {
      slider(HXFilter::curvePointXIndex(c, 1)) = 255;
      slider(HXFilter::curvePointXIndex(c, 1) + 1) = 255;
    }
    slider(HXFilter::HUE_OFFSET) = 0.5;
    slider(HXFilter::HUE_END_THRESHOLD) = 100;
    slider(HXFilter::SATURATION_END_THRESHOLD) = 100;
    slider(HXFilter::LUMA_END_THRESHOLD) = 100;
    popup(HXFilter::INVERT) = 1;
  }
  double &slider(int index) { return records_[index].u.slider.value; }
  int32_t &popup(int index) { return records_[index].u.popup.value; }
  int32_t &checkbox(int index) { return records_[index].u.checkbox.value; }
  ParamRecord **list() { return pointers_.data(); }

private:
  std::vector<ParamRecord> records_;
  std::vector<ParamRecord *> pointers_;
};

} // namespace rendertest
