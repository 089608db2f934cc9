// The one shape of every callback the host offers: find the instance the call belongs to, run
// the body with it, and let no exception cross back into the effect, which is C. A call that
// belongs to no instance gets `orphan`, one whose body throws gets `failed`.
#pragma once

#include <type_traits>
#include <utility>

namespace hostkit {

class Host;

template <typename Result, typename Body>
Result guardedCall(Host *host, Result orphan, Result failed, Body &&body) noexcept {
  if (host == nullptr)
    return orphan;
  try {
    return std::forward<Body>(body)(*host);
  } catch (...) {
    return failed;
  }
}

// For the callbacks that return nothing.
template <typename Body> void guardedCall(Host *host, Body &&body) noexcept {
  if (host == nullptr)
    return;
  try {
    std::forward<Body>(body)(*host);
  } catch (...) {
  }
}

} // namespace hostkit
