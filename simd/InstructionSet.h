// The instruction sets the fast paths are built for, the one query of the processor's features,
// and the switch that caps the choice or forces the plain path. Every module that links this
// library (the effect, the conversion library, the frei0r plug-in) holds a switch of its own:
// nothing outside a module reads or sets it but that module's code and its tests.
#pragma once

#include <atomic>
#include <cstdint>

namespace simd {

// Ordered by width: a cap admits its own set and every narrower one.
enum class Set : int32_t {
  Plain = 0,    // the scalar code only
  Baseline = 1, // what every processor of the architecture has: SSE2 on x86-64, NEON on aarch64
  AVX2 = 2,
  AVX512 = 3, // AVX-512 F, BW, DQ and VL
};
inline constexpr Set kWidest = Set::AVX512;
// Every set with vector code, narrowest first: what tests and the load-time checks go through
// (each skipping the sets its processor lacks).
inline constexpr Set kVectorSets[] = {Set::Baseline, Set::AVX2, Set::AVX512};

// Whether this processor runs code built for the set (Plain and Baseline always).
bool processorHas(Set set);

// The widest set within cap that the processor has.
Set widestWithin(Set cap);

const char *nameOf(Set set);

class Switch {
public:
  // The set chosen under the cap, Plain while the plain path is forced: resolved on the first
  // call and again whenever the cap or the plain switch changes, never per row.
  Set chosen() const;
  bool plainForced() const { return plain_.load(std::memory_order_relaxed) != 0; }
  Set cap() const { return static_cast<Set>(cap_.load(std::memory_order_relaxed)); }

  // For tests and benchmarks only; may be called from any thread between frames.
  void setCap(Set widest);
  void forcePlain(bool force);

private:
  static constexpr int32_t kUnresolved = -1;
  std::atomic<int32_t> cap_{static_cast<int32_t>(kWidest)};
  std::atomic<int32_t> plain_{0};
  mutable std::atomic<int32_t> chosen_{kUnresolved};
};

// This module's switch (each module links its own hidden copy).
Switch &moduleSwitch();

} // namespace simd
