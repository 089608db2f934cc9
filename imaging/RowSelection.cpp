// Which kernel converts a row: by format number, on the path the plain switch chooses and with
// the widest kernel set the processor has.
#include <atomic>

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"

namespace hximaging {

namespace {

std::atomic<int32_t> cap{static_cast<int32_t>(KernelSet::AVX512)};

const RowSet *tableOf(KernelSet set) {
#if defined(__x86_64__)
  switch (set) {
  case KernelSet::Baseline:
    return kBaselineRowSets;
  case KernelSet::AVX2:
    return kAVX2RowSets;
  case KernelSet::AVX512:
    return kAVX512RowSets;
  case KernelSet::Plain:
    break;
  }
#else
  (void)set;
#endif
  return kPlainRowSets;
}

} // namespace

const RowSet *findRowSet(int32_t number, KernelSet set) {
  const RowSet *table = tableOf(set);
  for (int i = 0; i < kRowSetCount; ++i)
    if (table[i].number == number)
      return &table[i];
  return nullptr;
}

const RowSet *findRowSet(int32_t number, Path path) {
  return findRowSet(number, path == Path::Plain ? KernelSet::Plain : chosenKernelSet());
}

Path chosenPath() {
  return plainPathForced() ? Path::Plain : Path::Fast;
}

bool processorHas(KernelSet set) {
#if !defined(__x86_64__)
  return set == KernelSet::Plain; // the twins are x86's
#else
  // A cached read once initialised; initialising again is harmless.
  __builtin_cpu_init();
  switch (set) {
  case KernelSet::Plain:
  case KernelSet::Baseline:
    return true;
  case KernelSet::AVX2:
    return __builtin_cpu_supports("avx2");
  case KernelSet::AVX512:
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  }
  return false;
#endif
}

KernelSet chosenKernelSet() {
  if (plainPathForced())
    return KernelSet::Plain;
  const int32_t limit = cap.load(std::memory_order_relaxed);
  for (KernelSet set : {KernelSet::AVX512, KernelSet::AVX2, KernelSet::Baseline}) {
    if (static_cast<int32_t>(set) <= limit && processorHas(set))
      return set;
  }
  return KernelSet::Plain;
}

} // namespace hximaging

extern "C" HX_IMAGING_API void IR_TestCapInstructionSet(int32_t widest) {
  hximaging::cap.store(widest < 0 ? 0 : widest, std::memory_order_relaxed);
}

extern "C" HX_IMAGING_API int32_t IR_TestInstructionSetCap(void) {
  return hximaging::cap.load(std::memory_order_relaxed);
}
