// The plan of one 1920x1080 frame with four curves: curve tables, route choice and, for the
// integer BGRA formats, the code table built by running the chain over every code. The time
// of the 16-bit build is the figure to hold against a whole frame's render; with a luma window,
// the curve memos learnt up front instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/FramePlan.h"
#include "tests/support/SimdSwitch.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Master, red, green, blue: the benchmark's usual curves.
struct Curves {
  float x[4][16] = {{0, 64, 192, 255}, {0, 128, 255}, {0, 128, 255}, {0, 128, 255}};
  float y[4][16] = {{0, 96, 160, 255}, {0, 150, 255}, {0, 110, 255}, {10, 128, 240}};
};

HXFilter::CurveCorrectorSettings curvesOnly(const Curves &c) {
  HXFilter::CurveCorrectorSettings s{};
  s.viewMode = HXFilter::ViewComposite;
  s.pointCount = 16;
  s.masterX = c.x[0], s.masterY = c.y[0];
  s.redX = c.x[1], s.redY = c.y[1];
  s.greenX = c.x[2], s.greenY = c.y[2];
  s.blueX = c.x[3], s.blueY = c.y[3];
  HXFilter::QualifierSettings &q = s.qualifier;
  q.hueStart = q.hueEnd = 0.5f;
  q.hueWholeCircle = 1;
  q.saturationEnd = q.lumaEnd = 1.0f;
  q.invertMode = 1;
  return s;
}

// With a luma window the weights vary per pixel: the rows take the curve memos, which the plan
// fills with every code of the format up front.
HXFilter::CurveCorrectorSettings curvesLuma(const Curves &c) {
  HXFilter::CurveCorrectorSettings s = curvesOnly(c);
  s.qualifier.lumaStart = 0.1f, s.qualifier.lumaStartSoftness = 0.05f;
  s.qualifier.lumaEnd = 0.9f, s.qualifier.lumaEndSoftness = 0.05f;
  return s;
}

void planFrame(benchmark::State &state, PixelFormatCode format, bool lumaWindow) {
  const Curves curves;
  const HXFilter::CurveCorrectorSettings settings =
      lumaWindow ? curvesLuma(curves) : curvesOnly(curves);
  const HXFilter::FrameRoute route =
      lumaWindow ? HXFilter::FrameRoute::Rows : HXFilter::FrameRoute::CodeTable;
  const int32_t rowBytes = kWidth * HX_BytesPerPixel(format);
  std::vector<unsigned char> frame(static_cast<size_t>(rowBytes) * kHeight);
  std::vector<float> workingRow(4 * static_cast<size_t>(kWidth));
  const HXFilter::FrameRegion region{frame.data(), rowBytes, format, frame.data(),
                                     rowBytes,     format,   kWidth, kHeight};
  for (auto _ : state) {
    HXFilter::FramePlan plan;
    benchmark::DoNotOptimize(plan.prepare(region, settings, workingRow.data()));
    if (plan.route() != route) {
      state.SkipWithError("the frame took another route");
      break;
    }
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(planFrame, bgra, kPixelFormatBGRA_8, false)
    ->Name("FramePlan/bgra/curves")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(planFrame, Bgra, kPixelFormatBGRA_16, false)
    ->Name("FramePlan/Bgra/curves")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(planFrame, bgra_luma, kPixelFormatBGRA_8, true)
    ->Name("FramePlan/bgra/curves_luma")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(planFrame, Bgra_luma, kPixelFormatBGRA_16, true)
    ->Name("FramePlan/Bgra/curves_luma")
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
