/*
 * Sets each test override twice, in this module's switch and in the image conversion's, so both
 * follow the same path; the query reads only the former.
 */
#include "tests/support/SimdSwitch.h"

#include <cstdint>

#include "imaging/ImageConversion.h"

namespace rgbcurves_test {

void capInstructionSet(simd::Set widest) {
  simd::moduleSwitch().setCap(widest);
  IR_TestCapInstructionSet(static_cast<int32_t>(widest));
}

void forcePlainPath(bool force) {
  simd::moduleSwitch().forcePlain(force);
  IR_TestForcePlainPath(force ? 1 : 0);
}

bool plainPathForced() {
  return simd::moduleSwitch().plainForced();
}

} // namespace rgbcurves_test
