// The descriptor reader over any bytes: it decodes a resource or throws the host kit's
// Error, and what it decodes stays inside the bytes it was given.
#include "hostkit/EffectDescriptor.h"
#include "tests/fuzz/FuzzTarget.h"

const char *const fuzz::kTargetName = "descriptor";

namespace {
long decoded = 0;
long refused = 0;
} // namespace

std::string fuzz::summary() {
  return ", " + std::to_string(decoded) + " decoded, " + std::to_string(refused) + " refused";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    const hostkit::EffectDescriptor descriptor = hostkit::decodeEffectDescriptor(bytes);
    for (const hostkit::DescriptorProperty &property : descriptor.properties)
      if (property.offset + property.data.size() > bytes.size())
        fuzz::finding("a property reaches past the resource", property.key);
    ++decoded;
  } catch (const hostkit::Error &) {
    ++refused;
  }
  return 0;
}
