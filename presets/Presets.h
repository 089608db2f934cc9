// Looks, as users write them: JSON presets, .acv curve files and NAME=VALUE items, turned into
// parameter values against the parameter list an effect defined. Shared by every host program.
#pragma once

#include <string>
#include <vector>

#include "hostkit/Host.h"

namespace presets {

// Bad input: the message names the file or item, the value that was wrong and what was
// expected.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One parameter value, by index, in the units the host hands to the effect (sliders as
// doubles, popups 1-based, checkboxes 0/1).
struct Assignment {
  int index = 0;
  double value = 0;
};

using Parameters = std::vector<hostkit::ParameterInfo>;

// The parameter a name means: a symbol (VIEW_MODE) or a bare identifier (a number, not an
// index). Throws Error for an unknown name.
const hostkit::ParameterInfo& findParameter(const std::string& name, const Parameters& params);

// Reads a JSON preset (.json) or a binary curve file (.acv); throws Error.
std::vector<Assignment> readPresetFile(const std::string& path, const Parameters& params);

// "NAME=VALUE" or "NAME:VALUE"; the value is a number, a choice text or number (popups), or
// on/off, true/false, 1/0 (checkboxes). Out-of-range values throw Error naming the range.
Assignment parseSetItem(const std::string& item, const Parameters& params);
// Items separated by ';' (empty items skipped).
std::vector<Assignment> parseSetList(const std::string& list, const Parameters& params);

// Sets every value on the host, in order.
void apply(const std::vector<Assignment>& assignments, hostkit::Host& host);

} // namespace presets
