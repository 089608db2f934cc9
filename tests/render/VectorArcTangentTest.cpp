// The hue's arc tangent, bit for bit, over every colour the 8-bit formats can hold (as the rows
// and the mask pre-pass hand it to the hue) and over hundreds of millions of random pairs: the
// scalar replica against the C library whose operations it repeats (x86-64 glibc's atan2f, so
// there only), and the vector rows of every instruction set the processor has against the
// replica. The load-time check must have found the same.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ImageConversion.h"
#include "qualifier/ArcTangent.h"
#include "render/VectorArcTangentCheck.h"
#include "render/VectorRowSelection.h"
#include "simd/InstructionSet.h"

namespace {

using ArcTangents = void (*)(const float *, const float *, float *, std::size_t);

struct Twin {
  simd::Set set;
  ArcTangents function;
};

std::vector<Twin> twins() {
  std::vector<Twin> all;
  for (simd::Set set : simd::kVectorSets) {
    const HXFilter::VectorRowTwin *twin = HXFilter::vectorRowTwin(set);
    if (twin != nullptr && simd::processorHas(set))
      all.push_back({set, twin->arcTangents});
  }
  return all;
}

// The first pair whose angle differs, described: the replica's from the C library's (where
// that is the reference), or some twin's from the replica's; empty when none does.
std::string firstDifference(const std::vector<float> &ys, const std::vector<float> &xs) {
  std::vector<float> expected(ys.size()), actual(ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i) {
    expected[i] = HXFilter::arcTangent(ys[i], xs[i]);
#if defined(__x86_64__) && defined(__GLIBC__)
    const float library = atan2f(ys[i], xs[i]);
    if (std::bit_cast<uint32_t>(library) != std::bit_cast<uint32_t>(expected[i])) {
      char text[160];
      std::snprintf(text, sizeof text, "atan2f(%a, %a) = %a, the replica gives %a", ys[i], xs[i],
                    library, expected[i]);
      return text;
    }
#endif
  }
  for (const Twin &twin : twins()) {
    twin.function(ys.data(), xs.data(), actual.data(), ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i) {
      if (std::bit_cast<uint32_t>(actual[i]) != std::bit_cast<uint32_t>(expected[i])) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: arcTangent(%a, %a) = %a, lanes give %a",
                      simd::nameOf(twin.set), ys[i], xs[i], expected[i], actual[i]);
        return text;
      }
    }
  }
  return {};
}

// Runs check(part) for parts 0 to parts − 1 on every processor, each part's first difference
// kept; the first one found is returned.
template <class Check> std::string inParallel(int parts, Check check) {
  std::vector<std::string> found(static_cast<std::size_t>(parts));
  const int threads =
      std::max(1, std::min(parts, static_cast<int>(std::thread::hardware_concurrency())));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int part = t; part < parts; part += threads)
        found[static_cast<std::size_t>(part)] = check(part);
    });
  }
  for (std::thread &thread : pool)
    thread.join();
  for (const std::string &difference : found) {
    if (!difference.empty())
      return difference;
  }
  return {};
}

// The numerator and denominator the hue takes from Cb and Cr (hueOf).
void hueArguments(float cb, float cr, float *y, float *x) {
  *y = (cb * -0.9475003f) - (cr * 0.31975487f);
  *x = (cr * 0.9475003f) + (cb * -0.31975487f);
}

TEST(VectorArcTangent, TheLoadTimeCheckFoundTheReplicasBits) {
  EXPECT_TRUE(HXFilter::vectorArcTangentAgrees());
}

// Every colour of "bgra", "vuya" and "vUYa" (alpha aside), converted as the frame's rows see it
// (working BGRA, Cb and Cr from its red, green and blue) and as the mask pre-pass sees it
// (working VUYA, Cb and Cr as they are). One part is one value of the first channel.
TEST(ArcTangent, EveryEightBitColourGivesTheSameBits) {
  for (int32_t format : {kIRFormatBGRA_8, kIRFormatVUYA601_8, kIRFormatVUYA709_8}) {
    const std::string difference = inParallel(256, [format](int first) -> std::string {
      constexpr int kColours = 256 * 256;
      std::vector<uint8_t> codes(4 * kColours);
      for (int i = 0; i < kColours; ++i) {
        codes[4 * i] = static_cast<uint8_t>(first);
        codes[4 * i + 1] = static_cast<uint8_t>(i >> 8);
        codes[4 * i + 2] = static_cast<uint8_t>(i);
        codes[4 * i + 3] = 255;
      }
      std::vector<float> working(4 * kColours), ys(kColours), xs(kColours);
      for (int32_t layout : {kIRFormatBGRA_Float, kIRFormatVUYA601_Float}) {
        if (IR_Convert(codes.data(), 0, format, working.data(), 0, layout, kColours, 1, 4) !=
            kIRResultSuccess)
          return "the conversion failed";
        for (int i = 0; i < kColours; ++i) {
          const float *p = &working[4 * i];
          float cb = p[1], cr = p[0];
          if (layout == kIRFormatBGRA_Float) {
            const float b = p[0], g = p[1], r = p[2];
            cb = (-0.168736f * r - 0.331264f * g) + 0.5f * b;
            cr = (0.5f * r - 0.418688f * g) - 0.081312f * b;
          }
          hueArguments(cb, cr, &ys[i], &xs[i]);
        }
        const std::string difference = firstDifference(ys, xs);
        if (!difference.empty())
          return "format " + std::to_string(format) + ", first channel " + std::to_string(first) +
                 ": " + difference;
      }
      return {};
    });
    ASSERT_EQ(difference, "");
  }
}

// Every pairing of the values the scalar code treats apart (zeros, NaNs quiet and signalling,
// infinities, x = 1, subnormals) with each other and with quotients at the reduction's ends:
// the random pairs meet a zero beside a NaN or an infinity too rarely.
TEST(ArcTangent, SpecialPairsGiveTheSameBits) {
  const float values[] = {0.0f,
                          1.0f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          std::bit_cast<float>(0x7fa00001u), // signalling, with a payload
                          std::numeric_limits<float>::denorm_min(),
                          1e-40f,
                          std::numeric_limits<float>::min(),
                          0x1p-29f,
                          0x1p25f,
                          std::numeric_limits<float>::max(),
                          0.5f,
                          3.0f};
  std::vector<float> ys, xs;
  for (float y : values) {
    for (float x : values) {
      for (float sy : {1.0f, -1.0f}) {
        for (float sx : {1.0f, -1.0f}) {
          ys.push_back(std::copysign(y, sy));
          xs.push_back(std::copysign(x, sx));
        }
      }
    }
  }
  EXPECT_EQ(firstDifference(ys, xs), "");
}

// 2^28 pairs in four kinds: any bit patterns (NaN, infinities, denormals, zeros of both signs
// among them), the hue's own arguments from Cb and Cr around the colour range, quotients just
// beside the bounds of the reduction's intervals, and exponents far apart. The sanitizer build
// runs 2^22 of them: it looks for faults in the code's memory use, which the bits do not need.
TEST(ArcTangent, RandomPairsGiveTheSameBits) {
  constexpr int kParts = 256;
  const std::size_t kPairsPerPart =
      std::getenv("RGBCURVES_SANITIZED") ? std::size_t{1} << 14 : std::size_t{1} << 20;
  const std::string difference = inParallel(kParts, [kPairsPerPart](int part) -> std::string {
    uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(part + 1);
    const auto next = [&state] { // splitmix64
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return z ^ (z >> 31);
    };
    const auto unit = [&next] { return static_cast<float>(next() >> 40) * 0x1p-24f; };
    const float bounds[] = {0x1p-29f, 0.4375f, 0.6875f, 1.1875f, 2.4375f, 0x1p25f};
    std::vector<float> ys(kPairsPerPart), xs(kPairsPerPart);
    for (std::size_t i = 0; i < kPairsPerPart; ++i) {
      const uint64_t bits = next();
      switch (part % 4) {
      case 0:
        ys[i] = std::bit_cast<float>(static_cast<uint32_t>(bits));
        xs[i] = std::bit_cast<float>(static_cast<uint32_t>(bits >> 32));
        break;
      case 1:
        hueArguments(unit() * 1.5f - 0.75f, unit() * 1.5f - 0.75f, &ys[i], &xs[i]);
        break;
      case 2: {
        const float bound = bounds[bits % std::size(bounds)];
        const int32_t steps = static_cast<int32_t>((bits >> 8) % 4097) - 2048;
        const float t =
            std::bit_cast<float>(static_cast<int32_t>(std::bit_cast<uint32_t>(bound)) + steps);
        const float x = (unit() + 0.01f) * ((bits >> 40) & 1 ? -1.0f : 1.0f);
        xs[i] = x;
        ys[i] = t * std::fabs(x) * ((bits >> 41) & 1 ? -1.0f : 1.0f);
        break;
      }
      default: { // signs, exponents 2^-80..2^80 and fractions at random
        const uint64_t more = next();
        const auto number = [](uint64_t sign, uint64_t exponent, uint64_t fraction) {
          return std::bit_cast<float>(static_cast<uint32_t>(
              (sign & 1) << 31 | (exponent % 161 + 47) << 23 | (fraction & 0x7FFFFF)));
        };
        ys[i] = number(bits >> 63, bits >> 32, bits);
        xs[i] = number(more >> 63, more >> 32, more);
        break;
      }
      }
    }
    return firstDifference(ys, xs);
  });
  ASSERT_EQ(difference, "");
}

} // namespace
