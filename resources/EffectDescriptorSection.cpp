// The descriptor's bytes in a section of their own, named after the resource's type and
// identifier, where a host finds them without loading the library. `used` keeps the object
// although nothing refers to it; being the module's own object (not taken from an archive),
// the linker keeps it too.
#include "resources/EffectDescriptor.h"

namespace {

__attribute__((used, section(".pipl.16000")))
const std::array<uint8_t, HXFilter::descriptor::kDescriptorSize>
    kEffectDescriptorResource = HXFilter::descriptor::kDescriptorBytes;

} // namespace
