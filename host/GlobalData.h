// The one block of state the effect keeps between commands. The host allocates and owns it;
// start-up fills it and shut-down clears it.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

struct GlobalData {
  void *stringHandle; // from RegisterStrings, the handle every LookupString goes through
};
static_assert(sizeof(GlobalData) == 8, "the host allocates exactly 8 bytes");

inline constexpr uint64_t kGlobalDataBytes = sizeof(GlobalData);

// The block behind a global data handle; null when the handle or its block is missing.
inline GlobalData *globalDataBlock(HostHandle handle) {
  if (handle == nullptr || *handle == nullptr)
    return nullptr;
  return static_cast<GlobalData *>(*handle);
}

} // namespace HXFilter
