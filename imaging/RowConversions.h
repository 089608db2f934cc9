// The row conversions of each format: into the two float working layouts and out of the
// colour one, each as a plain kernel and as a fast (SIMD) twin that gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hximaging {

// Converts width pixels of one row; source and destination do not overlap.
using RowConversion = void (*)(const void *__restrict source, void *__restrict destination,
                               std::size_t width);

struct RowSet {
  int32_t number;               // the format's number
  RowConversion toBGRAFloat;    // into 260
  RowConversion toVUYA601Float; // into 2309
  RowConversion fromBGRAFloat;  // out of 260
};

enum class Path { Plain, Fast };

// The kernel sets: the plain kernels, and the fast twins built for each instruction set in
// translation units of their own with that set's flags.
enum class KernelSet : int32_t { Plain = 0, Baseline = 1, AVX2 = 2, AVX512 = 3 };
inline constexpr int kKernelSets = 4;
inline constexpr int kRowSetCount = 8;

// One table of the eight formats per kernel set, each in its own file (RowsPlain.cpp,
// RowsBaseline.cpp, RowsAVX2.cpp, RowsAVX512.cpp).
extern const RowSet kPlainRowSets[kRowSetCount];
extern const RowSet kBaselineRowSets[kRowSetCount];
extern const RowSet kAVX2RowSets[kRowSetCount];
extern const RowSet kAVX512RowSets[kRowSetCount];

// Null when the number is none of the eight.
const RowSet *findRowSet(int32_t number, KernelSet set);
// The plain kernels, or the fast ones of the chosen set.
const RowSet *findRowSet(int32_t number, Path path);

// The fast path unless IR_TestForcePlainPath has forced the plain one (PlainPath.cpp).
bool plainPathForced();
Path chosenPath();

// Whether this processor runs the set's kernels.
bool processorHas(KernelSet set);
// The widest set the processor has within IR_TestCapInstructionSet's cap; Plain when the
// plain path is forced. The compiler's feature query is a cached read, so this is asked per
// call.
KernelSet chosenKernelSet();

} // namespace hximaging
