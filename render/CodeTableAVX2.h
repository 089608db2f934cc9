// The "bgra" code table's lookup in AVX2 (its own translation unit, built with -mavx2): 32
// pixels at a time, each channel's 256 codes looked up in registers, 16 at a time.
#pragma once

#include <cstdint>

namespace HXFilter::avx2 {

// Looks up whole blocks of 32 pixels of source in runs (entry [channel][j][i] is that channel's
// output code for code 16 j + i mod 16, 32-byte aligned: each run twice, once per lane) into
// destination, which may be the same row; alpha is kept as it is when keepAlpha. Returns the pixels
// done, a multiple of 32: the rest is the caller's.
int32_t lookUpBytes(const uint8_t (*runs)[16][32], bool keepAlpha, const uint8_t *source,
                    uint8_t *destination, int32_t width);

} // namespace HXFilter::avx2
