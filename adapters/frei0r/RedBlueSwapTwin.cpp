// The swap built once per instruction set, a register of pixels a step.
#include "adapters/frei0r/RedBlueSwap.h"
#include "adapters/frei0r/RedBlueSwapLanes.h"
#include "simd/Lanes.h"

namespace frei0r_adapter::RGBCURVES_SIMD_NS {

namespace {

typedef uint32_t Words __attribute__((vector_size(simd::kNativeBytes)));

void swap(const uint8_t *source, uint8_t *destination, size_t pixelCount) {
  swapRedBlueBy<Words>(source, destination, pixelCount);
}

} // namespace

extern const RedBlueSwap kRedBlueSwap;
const RedBlueSwap kRedBlueSwap = &swap;

} // namespace frei0r_adapter::RGBCURVES_SIMD_NS
