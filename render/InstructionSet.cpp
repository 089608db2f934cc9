#include "render/InstructionSet.h"

#include <initializer_list>

#include "imaging/ImageConversion.h"

namespace HXFilter {

// The cap is the conversion library's, so that one call caps the conversions and the rows.
static_assert(static_cast<int32_t>(InstructionSet::Plain) == 0 &&
              static_cast<int32_t>(InstructionSet::Baseline) == 1 &&
              static_cast<int32_t>(InstructionSet::AVX2) == 2 &&
              static_cast<int32_t>(InstructionSet::AVX512) == 3);

bool processorHas(InstructionSet set) {
#if defined(__x86_64__)
  // The compiler's feature query reads what its start-up code found once per process; the
  // explicit initialisation makes that so even before the library's constructors have run.
  __builtin_cpu_init();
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
  const InstructionSet limit = static_cast<InstructionSet>(IR_TestInstructionSetCap());
  for (InstructionSet set :
       {InstructionSet::AVX512, InstructionSet::AVX2, InstructionSet::Baseline}) {
    if (set <= limit && processorHas(set))
      return set;
  }
  return InstructionSet::Plain;
}

void RenderTestCapInstructionSet(InstructionSet set) {
  IR_TestCapInstructionSet(static_cast<int32_t>(set));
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
