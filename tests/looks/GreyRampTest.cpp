// The shipped looks on neutral greys, through the effect: the qualifier-limited look leaves
// every grey exactly as it was (a grey's saturation is about 0, never inside a window of
// saturated colours), the master-only looks keep greys grey, and every look still does on
// the ramp, and the limited one on a sky chart, what its description says.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/apps/TestPictures.h"
#include "tests/looks/LookTestFiles.h"

namespace {

using looktest::kLooks;

using Rgb = std::array<float, 3>;

// Every level of a ramp from black to white, one pixel each, R = G = B, opaque.
clitest::FilePixels greyRamp(OIIO::TypeDesc type, int levels) {
  const float top = type == OIIO::TypeDesc::UINT8 ? 255.0f : 65535.0f;
  clitest::FilePixels ramp{levels, 1, 4, type, {}};
  for (int i = 0; i < levels; ++i) {
    const float grey = float(std::lround(double(i) * top / double(levels - 1)));
    ramp.values.insert(ramp.values.end(), {grey, grey, grey, top});
  }
  return ramp;
}

Rgb pixelAt(const clitest::FilePixels &pixels, int x) {
  const float *v = &pixels.values[size_t(x) * size_t(pixels.channels)];
  return {v[0], v[1], v[2]};
}

clitest::FilePixels withLook(const clitest::FilePixels &pixels, const std::string &look) {
  return clitest::renderInProcess(pixels, {kLooks + "/" + look + ".json"}, {});
}

enum class Greys {
  Untouched, // every grey comes out as it went in
  StayGrey,  // lighter or darker, never tinted
  Tinted,    // the look colours greys on purpose
};

// What the description says, as checks on the graded 8-bit ramp: out(code) is the grey of
// that code, graded.
using Description = std::function<void(const std::function<Rgb(int)> &out)>;

constexpr int R = 0, G = 1, B = 2;

struct LookOnGreys {
  const char *name;
  Greys greys;
  Description description;
};

const LookOnGreys kLooksOnGreys[] = {
    {"warm-skin", Greys::Tinted,
     [](const auto &out) {
       // Red lifted through the mid-tones, blue lowered, a touch of green.
       EXPECT_GT(out(128)[R], 128);
       EXPECT_LT(out(128)[B], 128);
       EXPECT_GT(out(128)[G], 128);
       EXPECT_LT(out(128)[G] - 128, out(128)[R] - 128);
     }},
    {"teal-orange", Greys::Tinted,
     [](const auto &out) {
       // Warm highlights against teal shadows.
       EXPECT_GT(out(192)[R], out(192)[B]);
       EXPECT_GT(out(64)[B], out(64)[R]);
       EXPECT_GT(out(64)[G], out(64)[R]);
     }},
    {"bleach-bypass", Greys::Tinted,
     [](const auto &out) {
       // Hard contrast, crushed blacks, a cool top end.
       EXPECT_GT(out(160)[G] - out(96)[G], 64);
       for (int c : {R, G, B})
         EXPECT_LT(out(32)[c], 32);
       EXPECT_GT(out(224)[B], out(224)[R]);
     }},
    {"cross-process", Greys::Tinted,
     [](const auto &out) {
       // Blue shadows lifted, highlights yellowed.
       EXPECT_GT(out(32)[B], out(32)[R]);
       EXPECT_GT(out(32)[B], out(32)[G]);
       EXPECT_LT(out(224)[B], out(224)[R]);
       EXPECT_LT(out(224)[B], out(224)[G]);
     }},
    {"lifted-shadows", Greys::StayGrey,
     [](const auto &out) {
       // A matte black, opened-up shadows, highlights kept.
       EXPECT_GT(out(0)[G], 0);
       EXPECT_GT(out(64)[G], 64);
       EXPECT_EQ(out(255)[G], 255);
     }},
    {"s-curve", Greys::StayGrey,
     [](const auto &out) {
       // Deeper shadows, brighter highlights, mid-grey kept.
       EXPECT_LT(out(64)[G], 64);
       EXPECT_GT(out(192)[G], 192);
       EXPECT_EQ(out(128)[G], 128);
     }},
    {"deeper-sky", Greys::Untouched, [](const auto &) {}},
};

TEST(LooksOnGreys, EveryShippedLookHasACase) {
  std::set<std::string> shipped, listed;
  for (const auto &entry : std::filesystem::directory_iterator(kLooks))
    shipped.insert(entry.path().stem().string());
  for (const LookOnGreys &look : kLooksOnGreys)
    listed.insert(look.name);
  EXPECT_EQ(shipped, listed);
}

TEST(LooksOnGreys, GreysAsEachLookMeansThem) {
  // Every 8-bit code, and 16-bit greys in fine steps (their chroma residues differ).
  const std::pair<OIIO::TypeDesc, int> ramps[] = {{OIIO::TypeDesc::UINT8, 256},
                                                  {OIIO::TypeDesc::UINT16, 4097}};
  for (const auto &[type, levels] : ramps) {
    const clitest::FilePixels ramp = greyRamp(type, levels);
    for (const LookOnGreys &look : kLooksOnGreys) {
      SCOPED_TRACE(std::string(look.name) + " on " + type.c_str() + " greys");
      const clitest::FilePixels graded = withLook(ramp, look.name);
      int moved = 0, tinted = 0, reversed = 0;
      for (int x = 0; x < levels; ++x) {
        const Rgb in = pixelAt(ramp, x), out = pixelAt(graded, x);
        moved += out != in;
        tinted += out[R] != out[G] || out[G] != out[B];
        if (x > 0)
          for (int c : {R, G, B})
            reversed += out[c] < pixelAt(graded, x - 1)[c];
      }
      EXPECT_EQ(reversed, 0) << "a lighter grey came out darker";
      if (look.greys == Greys::Untouched) {
        EXPECT_EQ(moved, 0) << "greys changed";
      }
      if (look.greys == Greys::Tinted) {
        EXPECT_GT(tinted, levels / 2);
      } else {
        EXPECT_EQ(tinted, 0) << "greys tinted";
      }
      if (type == OIIO::TypeDesc::UINT8)
        look.description([&](int code) { return pixelAt(graded, code); });
    }
  }
}

// The limited look on colours: the sky it is for darkened and more saturated, everything
// else (skin, foliage, an orange suit, near-greys) as it was.
TEST(LooksOnGreys, DeeperSkyChangesTheSkyAlone) {
  const std::array<Rgb, 4> skies = {
      {{70, 120, 210}, {40, 90, 200}, {100, 150, 230}, {30, 60, 160}}};
  const std::array<Rgb, 6> others = {{{224, 172, 138},
                                      {141, 85, 36},
                                      {60, 130, 50},
                                      {230, 110, 30},
                                      {128, 128, 130},
                                      {200, 40, 40}}};
  clitest::FilePixels chart{int(skies.size() + others.size()), 1, 3, OIIO::TypeDesc::UINT8, {}};
  for (const Rgb &colour : skies)
    chart.values.insert(chart.values.end(), colour.begin(), colour.end());
  for (const Rgb &colour : others)
    chart.values.insert(chart.values.end(), colour.begin(), colour.end());
  const clitest::FilePixels graded = withLook(chart, "deeper-sky");
  auto luma = [](const Rgb &c) { return 0.299f * c[R] + 0.587f * c[G] + 0.114f * c[B]; };
  // Saturation as the spread of the channels over their largest.
  auto saturation = [](const Rgb &c) {
    return (std::max({c[R], c[G], c[B]}) - std::min({c[R], c[G], c[B]})) /
           std::max({c[R], c[G], c[B]});
  };
  for (size_t i = 0; i < skies.size(); ++i) {
    SCOPED_TRACE("sky " + std::to_string(i));
    const Rgb out = pixelAt(graded, int(i));
    EXPECT_LT(luma(out), luma(skies[i]));
    EXPECT_GT(saturation(out), saturation(skies[i]));
  }
  for (size_t i = 0; i < others.size(); ++i) {
    SCOPED_TRACE("other colour " + std::to_string(i));
    EXPECT_EQ(pixelAt(graded, int(skies.size() + i)), others[i]);
  }
}

} // namespace
