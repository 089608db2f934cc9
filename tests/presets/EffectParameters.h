// The loaded effect's own parameter list, defaults and types as a host sees them: read once
// per test program.
#pragma once

#include <gtest/gtest.h>

#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace presetstest {

inline const presets::Parameters &effectParameters() {
  static const presets::Parameters params = [] {
    hostkit::Host host(hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH));
    EXPECT_EQ(host.startUp(), 0);
    EXPECT_EQ(host.defineParameters(), 0);
    return host.parameters();
  }();
  return params;
}

} // namespace presetstest
