// The UI string table handed to the host at start-up: every text the effect shows, each as
// "$$$/<path>/<key>=<default text>", looked up later by string id.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

// What RegisterStrings is told along with the table.
inline constexpr int32_t kStringTableRegistrationKey = 4321;

// 155 texts and the closing entry.
inline constexpr uint64_t kStringTableEntryCount = 156;

// The descriptor RegisterStrings takes. It and the table lie in writable static memory, as
// hosts expect, but the effect never changes them.
StringTableDescriptor *stringTableDescriptor();

} // namespace HXFilter
