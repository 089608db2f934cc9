// Encoders of layouts whose four channels share one video-range coding, so that a row of
// values reaches that coding's quantisation without a colour matrix in between.
#pragma once

#include "imaging/RowConversions.h"

namespace imaging_test {

enum class VideoCoding { Luma8, Chroma8, Luma16, Chroma16 };

// The AVX2 twin's encoder, built in a file of its own with the set's flags: call it only on a
// processor that has the set.
hximaging::RowConversion avx2UniformEncoder(VideoCoding coding);

} // namespace imaging_test
