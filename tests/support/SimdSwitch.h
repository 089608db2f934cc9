// The one cap and force-plain switch of the tests and benchmarks: each call sets the switch of
// the code linked into the program (the effect's, or the conversion library's when its kernels
// are linked in) and the conversion library's own, so that the conversions and the rows take
// the same set. The shipped effect holds its switch privately: nothing here is linked into it.
#pragma once

#include "simd/InstructionSet.h"

namespace rgbcurves_test {

// The widest set the fast paths may choose (simd::kWidest lifts the cap, simd::Set::Plain
// keeps every row on the plain code).
void capInstructionSet(simd::Set widest);

// Forces (true) or releases the plain path.
void forcePlainPath(bool force);

bool plainPathForced();

} // namespace rgbcurves_test
