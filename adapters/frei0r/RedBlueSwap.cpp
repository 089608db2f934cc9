/*
 * Picks the red and blue swap for an instruction set: the plain loop moves one 32-bit pixel at a
 * time, a twin a register of them. swapRedBlue asks for the switch's choice on each call.
 */
#include "adapters/frei0r/RedBlueSwap.h"

#include "adapters/frei0r/RedBlueSwapLanes.h"
#include "simd/Twins.h"

namespace frei0r_adapter {

RGBCURVES_SIMD_DECLARE_TWINS(RedBlueSwap, kRedBlueSwap)

namespace {

void swapPlain(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  RGBCURVES_SIMD_NS::swapRedBlueBy<uint32_t>(source, destination, pixelCount);
}

} // namespace

RedBlueSwap redBlueSwapFor(simd::Set set) {
  static const simd::Twin<RedBlueSwap> twins[] =
      RGBCURVES_SIMD_TWINS(RedBlueSwap, frei0r_adapter, kRedBlueSwap);
  if (set == simd::Set::Plain)
    return &swapPlain;
  const RedBlueSwap *twin = simd::twinFor(twins, set);
  return twin != nullptr ? *twin : nullptr;
}

// The chosen set must be plain or have a twin here, as the pointer is called directly.
void swapRedBlue(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  redBlueSwapFor(simd::moduleSwitch().chosen())(source, destination, pixelCount);
}

} // namespace frei0r_adapter
