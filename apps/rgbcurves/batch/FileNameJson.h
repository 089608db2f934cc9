// File names in JSON records (batch records and reports). A name is any bytes but '/' and NUL,
// a JSON string is UTF-8: a name that is valid UTF-8 is written as it is under its key; any
// other is written under its key with U+FFFD for each byte that is not UTF-8 (for people), and
// exactly, as two lowercase hexadecimal digits a byte, under the key with "_hex" after it (for
// programs, and for reading it back).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace rgbcurves {

void putFileName(nlohmann::ordered_json &record, const std::string &key, const std::string &name);

// The name put under key, exactly as it was.
std::string getFileName(const nlohmann::ordered_json &record, const std::string &key);

// Whether text is valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const std::string &text);

} // namespace rgbcurves
