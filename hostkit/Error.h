// The one exception type of the host kit.
#pragma once

#include <stdexcept>

namespace hostkit {

// Host-side failures (a library that cannot be loaded, a bad parameter value...). The
// message names the value that was wrong and what was expected.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace hostkit
