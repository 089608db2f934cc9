// The descriptor's bytes in a section of their own, named after the resource's type and
// identifier, where a host finds them without loading the library. `used` keeps the object
// although nothing refers to it; being the module's own object (not taken from an archive),
// the linker keeps it too. A sanitizer must not pad it with a red zone of its own: the
// section is exactly the resource.
#include "resources/EffectDescriptor.h"

namespace {

#if defined(__clang__)
#define RGBCURVES_NO_RED_ZONE __attribute__((no_sanitize("address")))
#else
#define RGBCURVES_NO_RED_ZONE // GCC's sanitizer leaves objects in named sections as they are
#endif

__attribute__((used, section(".pipl.16000")))
RGBCURVES_NO_RED_ZONE const std::array<uint8_t, HXFilter::descriptor::kDescriptorSize>
    kEffectDescriptorResource = HXFilter::descriptor::kDescriptorBytes;

} // namespace
