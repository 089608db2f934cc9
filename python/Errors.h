// Failures the module raises as particular Python exceptions; the rest map by their C++ type
// (see Module.cpp).
#pragma once

#include <stdexcept>

namespace rgbcurves::python {

// A file the caller named (a look, a preset, the effect library) that does not exist:
// FileNotFoundError, with the message the reader gave.
class MissingFile : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file that could not be loaded or written: OSError.
class FileFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace rgbcurves::python
