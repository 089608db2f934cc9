// What the tests that drive the built effect through the host kit share: the library, loaded
// once per test program, and views of the host's call log.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/Host.h"

namespace effect_test {

inline std::shared_ptr<hostkit::EffectLibrary> effectLibrary() {
  static const std::shared_ptr<hostkit::EffectLibrary> library =
      hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  return library;
}

inline std::vector<std::string> callNames(const std::vector<hostkit::HostCall> &calls) {
  std::vector<std::string> names;
  for (const hostkit::HostCall &call : calls)
    names.push_back(call.name);
  return names;
}

inline std::vector<hostkit::HostCall> callsNamed(const std::vector<hostkit::HostCall> &calls,
                                                 const std::string &name) {
  std::vector<hostkit::HostCall> named;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(named),
               [&name](const hostkit::HostCall &call) { return call.name == name; });
  return named;
}

} // namespace effect_test
