// Frei0r's RGBA8888 and the effect's "bgra" differ only in the places of red and blue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frei0r_adapter {

// Writes pixelCount pixels of source to destination with bytes 0 and 2 of each exchanged.
// source and destination may be the same buffer; otherwise they must not overlap.
void swapRedBlue(const uint8_t *source, uint8_t *destination, size_t pixelCount);

} // namespace frei0r_adapter
