// JSON parsing shared by the readers of look files (presets and timelines); not part of the
// preset library's interface.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "presets/Presets.h"

namespace presets {

using Json = nlohmann::json;

// Parses text, refusing objects and arrays nested too deep and objects that repeat a key;
// throws Error prefixed with origin.
Json parseLookJson(const std::string &text, const std::string &origin);

// readJsonPreset of a value already parsed (a timeline's look), so it is not parsed again.
std::vector<Assignment> readParsedPreset(const Json &root, const std::string &origin,
                                         const Parameters &params);

} // namespace presets
