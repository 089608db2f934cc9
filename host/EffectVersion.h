// The numbers through which the effect identifies itself. Start-up reports them and the
// descriptor in the library file carries them, both from here, so the two cannot disagree.
#pragma once

#include <cstdint>

namespace HXFilter {

// A packed version number; the host unpacks it.
inline constexpr uint32_t kEffectVersion = 0x80002; // 524290

// Set in the HostOutput flags at start-up; the descriptor's global flags.
inline constexpr uint32_t kEffectGlobalFlags = 0x8040;

// Set in the HostOutput second flags word at start-up; the descriptor has no counterpart.
inline constexpr uint32_t kEffectGlobalFlags2 = 0x100;

// The name the host matches saved projects by.
inline constexpr char kEffectMatchName[] = "VELK RGB Curves";

} // namespace HXFilter
