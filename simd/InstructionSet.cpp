#include "simd/InstructionSet.h"

namespace simd {

bool processorHas(Set set) {
  if (set == Set::Plain || set == Set::Baseline)
    return true;
#if defined(__x86_64__)
  // The compiler's feature query reads what its start-up code found once per process; the
  // explicit initialisation makes that so even before the module's constructors have run.
  __builtin_cpu_init();
  switch (set) {
  case Set::AVX2:
    return __builtin_cpu_supports("avx2");
  case Set::AVX512:
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  default:
    break;
  }
#endif
  return false;
}

Set widestWithin(Set cap) {
  Set widest = Set::Plain;
  for (Set set : kVectorSets) {
    if (set <= cap && processorHas(set))
      widest = set;
  }
  return widest;
}

const char *nameOf(Set set) {
  switch (set) {
  case Set::Plain:
    return "plain";
  case Set::Baseline:
    return "baseline";
  case Set::AVX2:
    return "avx2";
  case Set::AVX512:
    return "avx512";
  }
  return "unknown";
}

Set Switch::chosen() const {
  int32_t set = chosen_.load(std::memory_order_relaxed);
  if (set == kUnresolved) {
    // Resolving twice at once stores the same value.
    set = static_cast<int32_t>(plainForced() ? Set::Plain : widestWithin(cap()));
    chosen_.store(set, std::memory_order_relaxed);
  }
  return static_cast<Set>(set);
}

void Switch::setCap(Set widest) {
  const int32_t value = static_cast<int32_t>(widest);
  cap_.store(value < 0 ? 0 : value, std::memory_order_relaxed);
  chosen_.store(kUnresolved, std::memory_order_relaxed);
}

void Switch::forcePlain(bool force) {
  plain_.store(force ? 1 : 0, std::memory_order_relaxed);
  chosen_.store(kUnresolved, std::memory_order_relaxed);
}

Switch &moduleSwitch() {
  static Switch theSwitch;
  return theSwitch;
}

} // namespace simd
