#include "render/InstructionSet.h"

#include <atomic>

namespace HXFilter {

namespace {
std::atomic<InstructionSet> cap{InstructionSet::AVX512};
} // namespace

bool processorHas(InstructionSet set) {
#if defined(__x86_64__)
  // The compiler's feature query reads what its start-up code found once per process.
  switch (set) {
  case InstructionSet::Plain:
  case InstructionSet::Baseline:
    return true;
  case InstructionSet::AVX2:
    return __builtin_cpu_supports("avx2");
  case InstructionSet::AVX512:
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  return set == InstructionSet::Plain;
#endif
}

InstructionSet chosenInstructionSet() {
  const InstructionSet limit = cap.load(std::memory_order_relaxed);
  for (InstructionSet set :
       {InstructionSet::AVX512, InstructionSet::AVX2, InstructionSet::Baseline}) {
    if (set <= limit && processorHas(set))
      return set;
  }
  return InstructionSet::Plain;
}

void RenderTestCapInstructionSet(InstructionSet set) {
  cap.store(set, std::memory_order_relaxed);
}

const char *instructionSetName(InstructionSet set) {
  switch (set) {
  case InstructionSet::Plain:
    return "plain";
  case InstructionSet::Baseline:
    return "baseline";
  case InstructionSet::AVX2:
    return "avx2";
  case InstructionSet::AVX512:
    return "avx512";
  }
  return "unknown";
}

} // namespace HXFilter
