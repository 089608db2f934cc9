// Frei0r's RGBA8888 and the effect's "bgra" differ only in the places of red and blue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/InstructionSet.h"

namespace frei0r_adapter {

using RedBlueSwap = void (*)(const uint8_t *source, uint8_t *destination, size_t pixelCount);

// Writes pixelCount pixels of source to destination with bytes 0 and 2 of each exchanged.
// source and destination may be the same buffer; otherwise they must not overlap. Through the
// twin of the set the plug-in's switch has chosen.
void swapRedBlue(const uint8_t *source, uint8_t *destination, size_t pixelCount);

// The swap of one set (RedBlueSwapTwin.cpp); the plain loop for simd::Set::Plain, null for a
// set not built here.
RedBlueSwap redBlueSwapFor(simd::Set set);

} // namespace frei0r_adapter
