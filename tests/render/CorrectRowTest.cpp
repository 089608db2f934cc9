// The per-row work: weights, the threshold, and the three output modes.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/CorrectRow.h"
#include "tests/render/RenderFixtures.h"

namespace {

using HXFilter::CorrectRowFunction;
using HXFilter::CurvePath;
using HXFilter::OutputMode;
using HXFilter::RowCorrection;
using HXFilter::WeightSource;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every channel through a flat curve at 128, so a corrected pixel is unmistakable.
class RowFixture : public ::testing::Test {
protected:
  RowFixture() {
    settings.setCurve(1, {{0, 128}, {255, 128}});
    settings.setCurve(2, {{0, 128}, {255, 128}});
    settings.setCurve(3, {{0, 128}, {255, 128}});
    curves = std::make_unique<rendertest::PreparedCurves>(settings.record);
    correction = curves->correction;
  }

  // What a channel becomes with weight w, written as the pipeline computes it.
  static float corrected(float value, float w) {
    return (128.0f / 255.0f - value) * w + value; // the identity master keeps 128
  }

  rendertest::TestSettings settings;
  std::unique_ptr<rendertest::PreparedCurves> curves;
  RowCorrection correction{};
};

struct WeightCase {
  float weight;
  bool corrects;
};

TEST_F(RowFixture, WeightsAboveTheThresholdCorrectByTheirFraction) {
  const WeightCase cases[] = {{0.0f, false}, {0.001f, false}, {0.0011f, true}, {0.5f, true},
                              {1.0f, true},  {kNaN, false},   {-1.0f, false},  {1.5f, true}};
  const int width = sizeof(cases) / sizeof(cases[0]);
  std::vector<float> in(4 * width), out(4 * width), weights(width);
  for (int x = 0; x < width; ++x) {
    in[4 * x + 0] = 0.1f; // blue
    in[4 * x + 1] = 0.6f; // green
    in[4 * x + 2] = 0.9f; // red
    in[4 * x + 3] = 0.25f;
    weights[x] = cases[x].weight;
  }
  HXFilter::selectCorrectRow(OutputMode::Composite, WeightSource::Plane, CurvePath::Evaluated)(
      in.data(), out.data(), weights.data(), width, correction);
  for (int x = 0; x < width; ++x) {
    const float w = cases[x].weight;
    const float *p = &out[4 * x];
    if (cases[x].corrects) {
      // The 128/255 of the curve differs in its last bit from the evaluated value at most.
      EXPECT_NEAR(p[0], corrected(0.1f, w), 1e-7f) << "weight " << w;
      EXPECT_NEAR(p[1], corrected(0.6f, w), 1e-7f) << "weight " << w;
      EXPECT_NEAR(p[2], corrected(0.9f, w), 1e-7f) << "weight " << w;
      EXPECT_NE(p[2], 0.9f) << "weight " << w;
    } else {
      EXPECT_EQ(p[0], 0.1f) << "weight " << w;
      EXPECT_EQ(p[1], 0.6f) << "weight " << w;
      EXPECT_EQ(p[2], 0.9f) << "weight " << w;
    }
    EXPECT_EQ(p[3], 0.25f) << "composite keeps the source alpha";
  }
}

struct ModeCase {
  OutputMode mode;
  bool weightsGiven;
};

// Luma and mask write alpha 1 and the same grey in all three channels; the kernel path (the
// default qualifier gives 1 everywhere) agrees with a given weight of 1; the row may be
// corrected in place.
TEST_F(RowFixture, OutputModesInPlaceAndFromTheKernel) {
  const ModeCase cases[] = {{OutputMode::Composite, false}, {OutputMode::Composite, true},
                            {OutputMode::Luma, false},      {OutputMode::Luma, true},
                            {OutputMode::Mask, false},      {OutputMode::Mask, true}};
  const float pixel[4] = {0.2f, 0.4f, 0.8f, 0.5f};
  const std::vector<float> ones(3, 1.0f);
  for (const ModeCase &c : cases) {
    std::vector<float> row;
    for (int x = 0; x < 3; ++x)
      row.insert(row.end(), pixel, pixel + 4);
    const CorrectRowFunction f = HXFilter::selectCorrectRow(
        c.mode, c.weightsGiven ? WeightSource::Plane : WeightSource::Kernel, CurvePath::Evaluated);
    f(row.data(), row.data(), c.weightsGiven ? ones.data() : nullptr, 3, correction);
    const float b = corrected(0.2f, 1), g = corrected(0.4f, 1), r = corrected(0.8f, 1);
    const float luma = (0.299f * r + 0.587f * g) + 0.114f * b;
    for (int x = 0; x < 3; ++x) {
      const float *p = &row[4 * x];
      switch (c.mode) {
      case OutputMode::Composite:
        EXPECT_NEAR(p[0], b, 1e-7f);
        EXPECT_NEAR(p[1], g, 1e-7f);
        EXPECT_NEAR(p[2], r, 1e-7f);
        EXPECT_EQ(p[3], 0.5f);
        break;
      case OutputMode::Luma:
        EXPECT_NEAR(p[0], luma, 1e-7f);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 1.0f);
        break;
      case OutputMode::Mask:
        EXPECT_EQ(p[0], 1.0f);
        EXPECT_EQ(p[1], 1.0f);
        EXPECT_EQ(p[2], 1.0f);
        EXPECT_EQ(p[3], 1.0f);
        break;
      }
    }
  }
}

TEST(OutputMode, OnlyTwoAndFourLeaveTheComposite) {
  EXPECT_EQ(HXFilter::outputModeOf(2), OutputMode::Luma);
  EXPECT_EQ(HXFilter::outputModeOf(4), OutputMode::Mask);
  for (int32_t v : {0, 1, 3, 5, -1})
    EXPECT_EQ(HXFilter::outputModeOf(v), OutputMode::Composite) << v;
}

// Weights a kernel gives as NaN or infinity enter the mask plane as 0.
TEST(MaskRow, NonFiniteWeightsBecomeZero) {
  rendertest::TestSettings settings;
  settings.selectLuma(0.0f, 0.5f); // a luma test is made, so a NaN luma gives a NaN weight
  RowCorrection correction{};
  correction.kernel = settings.record.qualifier.selectKernel();
  correction.qualifier = &settings.record.qualifier;
  const float row[] = {0, 0, 0.25f, 1, 0, 0, kNaN, 1, 0, 0, 0.75f, 1};
  float weights[3] = {-1, -1, -1};
  HXFilter::MaskRowFromVUYA(row, weights, 3, correction);
  EXPECT_EQ(weights[0], 1.0f);
  EXPECT_EQ(weights[1], 0.0f);
  EXPECT_EQ(weights[2], 0.0f);
  const float y = kNaN, cb = 0, cr = 0;
  EXPECT_TRUE(std::isnan(correction.kernel(&y, &cb, &cr, correction.qualifier)))
      << "the kernel itself gives NaN here";
}

} // namespace
