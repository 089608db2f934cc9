// The twins of a kernel: one source compiled once per instruction set (cmake/SimdTwins.cmake),
// each copy in a namespace of its own named by RGBCURVES_SIMD_NS (baseline, avx2, avx512), so
// that no function built for a wide set can stand in for another copy's. A twin source defines
// its table of entry points in that namespace; the chooser declares every copy's table and
// picks one by the module's chosen set.
#pragma once

#include <cstddef>

#include "simd/InstructionSet.h"

// X(namespace, Set, ...) for every set this architecture's build compiles twins for.
#if defined(__x86_64__)
#define RGBCURVES_SIMD_EACH(X, ...)                                                                \
  X(baseline, Baseline, __VA_ARGS__) X(avx2, AVX2, __VA_ARGS__) X(avx512, AVX512, __VA_ARGS__)
#else
#define RGBCURVES_SIMD_EACH(X, ...) X(baseline, Baseline, __VA_ARGS__)
#endif

#define RGBCURVES_SIMD_DECLARE_ONE(ns, set, Type, name)                                            \
  namespace ns {                                                                                   \
  extern const Type name;                                                                          \
  }

// Declares name, of type Type, in each set's namespace (within the enclosing namespace).
#define RGBCURVES_SIMD_DECLARE_TWINS(Type, name)                                                   \
  RGBCURVES_SIMD_EACH(RGBCURVES_SIMD_DECLARE_ONE, Type, name)
// The braced list of every set's scope::<set>::name, for a simd::Twin<Type> array.
#define RGBCURVES_SIMD_TWINS(Type, scope, name)                                                    \
  { RGBCURVES_SIMD_EACH(RGBCURVES_SIMD_ENTRY_OF, Type, scope, name) }
#define RGBCURVES_SIMD_ENTRY_OF(ns, set, Type, scope, name)                                        \
  ::simd::Twin<Type>{::simd::Set::set, &scope::ns::name},

namespace simd {

template <class T> struct Twin {
  Set set;
  const T *table;
};

// The twin built for exactly this set; null for Plain and for sets not built here.
template <class T, std::size_t N> const T *twinFor(const Twin<T> (&twins)[N], Set set) {
  for (const Twin<T> &twin : twins)
    if (twin.set == set)
      return twin.table;
  return nullptr;
}

} // namespace simd
