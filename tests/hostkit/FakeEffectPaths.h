// Where the build put the fake effect libraries, and a loaded one shared by the tests.
#pragma once

#include <memory>

#include "hostkit/Host.h"

namespace hostkit::testing {

inline const char *kFakeEffect = FAKE_EFFECT_PATH;
inline const char *kFakeEffectNoSection = FAKE_EFFECT_NO_SECTION_PATH;
inline const char *kFakeEffectNoEntry = FAKE_EFFECT_NO_ENTRY_PATH;
inline const char *kFakeEffectBadDescriptor = FAKE_EFFECT_BAD_DESCRIPTOR_PATH;

// Commands of the fake beyond the four of every effect.
inline constexpr int32_t kFakeLookupProbe = 100; // lookups of unusual ids and handles
inline constexpr int32_t kFakeMisuseProbe = 101; // bad calls; their results in the message

inline std::shared_ptr<EffectLibrary> fakeLibrary() {
  static std::shared_ptr<EffectLibrary> library = EffectLibrary::load(kFakeEffect);
  return library;
}

} // namespace hostkit::testing
