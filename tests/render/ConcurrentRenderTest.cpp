// The built effect rendering from eight threads at once, each host with a look of its own:
// every frame equals the same look rendered alone. The looks take the routes the plan can
// choose (code tables of both integer depths, vector rows, kernel cache, softened mask), so
// nothing a frame prepares can leak into another's.
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hostkit/Host.h"
#include "imaging/ImageConversion.h"

namespace {

// 320 × 240 is 76800 pixels against 65536 codes. A frame with fewer pixels than codes is corrected
// row by row, so shrinking either side too far would drop the 16-bit tables from the test.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240; // more pixels than a 16-bit table has codes

// Parameters a look does not list keep the values the host starts with; the listed ones are set in
// their order here.
struct Look {
  const char *name;
  PixelFormatCode format;
  std::vector<std::pair<std::string, double>> values;
};

const std::vector<Look> &looks() {
  // Built once, on the first call, which the serial pass makes before any thread starts; the
  // threads then only read it.
  static const std::vector<Look> all = {
      {"bgra curves",
       kPixelFormatBGRA_8,
       {{"MASTER_POINT2_X", 64},
        {"MASTER_POINT2_Y", 96},
        {"MASTER_POINT3_X", 255},
        {"MASTER_POINT3_Y", 255}}},
      {"Bgra curves", kPixelFormatBGRA_16, {{"RED_POINT1_Y", 40}, {"BLUE_POINT2_Y", 200}}},
      {"BGra curves, luma view",
       kPixelFormatBGRA_Float,
       {{"GREEN_POINT2_Y", 180}, {"VIEW_MODE", 2}}},
      {"vuya qualifier",
       kPixelFormatVUYA601_8,
       {{"MASTER_POINT2_Y", 150},
        {"HUE_OFFSET", 0},
        {"HUE_START_THRESHOLD", 90},
        {"HUE_START_SOFTNESS", 5},
        {"HUE_END_THRESHOLD", 20},
        {"HUE_END_SOFTNESS", 5}}},
      {"bgra qualifier, softened",
       kPixelFormatBGRA_8,
       {{"BLUE_POINT2_Y", 90},
        {"LUMA_START_THRESHOLD", 30},
        {"LUMA_START_SOFTNESS", 10},
        {"SOFTEN", 4}}},
      {"Bgra inverted mask", kPixelFormatBGRA_16, {{"RED_POINT2_Y", 10}, {"INVERT", 3}}},
      {"VUya split view, softened",
       kPixelFormatVUYA601_Float,
       {{"GREEN_POINT2_Y", 60},
        {"SHOW_SPLIT_VIEW", 1},
        {"SPLIT_VIEW_PERCENT", 40},
        {"SATURATION_START_THRESHOLD", 20},
        {"SOFTEN", 2}}},
      {"VUYA mask view", kPixelFormatVUYA709_Float, {{"SHOW_MASK", 1}, {"HUE_OFFSET", 0.3}}},
  };
  return all;
}

// Noise in all four channels, alpha included. The same seed gives the same bytes, so the serial
// and the concurrent render of a frame start from equal input.
std::vector<uint8_t> sourceFrame(PixelFormatCode format, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int32_t bytes = HX_BytesPerPixel(format);
  std::vector<float> row(4 * kWidth);
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * bytes);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (float &v : row)
      v = unit(random);
    // Converted one row at a time, so the float buffer stays at 4 × 320 values. Rows are packed
    // without padding, as the row bytes in render() expect.
    IR_Convert(row.data(), 0, kIRFormatBGRA_Float,
               frame.data() + static_cast<size_t>(y) * kWidth * bytes, 0,
               BEToIRPixelFormat(SDKToBEPixelFormat(format)), kWidth, 1, 4);
  }
  return frame;
}

// frames renders of the look, each on a source of its own.
std::vector<std::vector<uint8_t>> render(const std::shared_ptr<hostkit::EffectLibrary> &library,
                                         const Look &look, int frames) {
  // Each call has its own host, kept for all its frames; only the library is shared between
  // threads.
  hostkit::Host host(library);
  host.startUp();
  host.defineParameters();
  // Each symbol must name a parameter the effect defines, since the result is dereferenced at
  // once.
  for (const auto &[symbol, value] : look.values)
    host.setValue(host.findParameter(symbol)->index, value);
  const int32_t rowBytes = kWidth * HX_BytesPerPixel(look.format);
  std::vector<std::vector<uint8_t>> outputs;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> in = sourceFrame(look.format, static_cast<uint32_t>(f));
    std::vector<uint8_t> out(in.size());
    const hostkit::Frame input{in.data(), rowBytes, kWidth, kHeight, look.format};
    const hostkit::Frame output{out.data(), rowBytes, kWidth, kHeight, look.format};
    // An empty output marks a failed render; left at its zeros, it could equal another failed one
    // and pass.
    if (host.render(input, output) != 0)
      out.clear();
    outputs.push_back(std::move(out));
  }
  return outputs;
}

TEST(ConcurrentRender, LooksOnSeveralThreadsEqualTheirSerialRenders) {
  const auto library = hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  constexpr int kFrames = 3;
  std::vector<std::vector<std::vector<uint8_t>>> serial;
  for (const Look &look : looks())
    serial.push_back(render(library, look, kFrames));
  // Sized before the threads start, so each writes only its own element and nothing reallocates
  // under them; no lock is needed.
  std::vector<std::vector<std::vector<uint8_t>>> concurrent(looks().size());
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < looks().size(); ++i)
    threads.emplace_back([&, i] { concurrent[i] = render(library, looks()[i], kFrames); });
  // The results may be read only after every join.
  for (std::thread &t : threads)
    t.join();
  for (size_t i = 0; i < looks().size(); ++i) {
    for (int f = 0; f < kFrames; ++f) {
      // Two empty outputs would compare equal, so the serial one is checked first; a failure only
      // on the thread shows up in the comparison below.
      EXPECT_FALSE(serial[i][f].empty()) << looks()[i].name << ": the render failed";
      EXPECT_TRUE(concurrent[i][f] == serial[i][f]) << looks()[i].name << ", frame " << f;
    }
  }
}

} // namespace
