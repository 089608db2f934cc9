// The "bgra" code table's lookup in vector registers, one source built once per instruction set
// (CodeTableLookup.cpp): each channel's 256 codes looked up by byte table lookups of 16 entries,
// a register of pixels at a time. Sets without a byte table lookup (SSE2 alone) have none.
#pragma once

#include <cstdint>

#include "simd/InstructionSet.h"

namespace HXFilter {

// The runs of a channel's entries: entry [channel][j][i] is that channel's output code for code
// 16 j + i mod 16, each run of 16 repeated to fill the widest register, kRunBytes-aligned.
inline constexpr int kRunBytes = 64;
using CodeRuns = uint8_t[4][16][kRunBytes];

// Looks up whole registers of pixels of source into destination, which may be the same row;
// alpha is kept as it is when keepAlpha. Returns the pixels done: the rest is the caller's.
using ByteLookup = int32_t (*)(const CodeRuns &runs, bool keepAlpha, const uint8_t *source,
                               uint8_t *destination, int32_t width);

struct CodeTableTwin {
  ByteLookup lookUpBytes; // null where the set has no byte table lookup
};

// The set's lookup; null for simd::Set::Plain, for a set not built here, or without one.
ByteLookup byteLookupFor(simd::Set set);

} // namespace HXFilter
