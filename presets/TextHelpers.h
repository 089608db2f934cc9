// Small text helpers of the preset library (not part of its interface).
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace presets::text {

inline std::string trim(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

inline bool equalsIgnoringCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Shortest text that reads back as the same double ("50", "0.25", "50.0000000001"), so a
// message never rounds a refused value onto an accepted one.
inline std::string number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Text from the input as a message may quote it: control characters (NUL included, which
// would cut a C string short) written as \u00XX, and at most maxBytes of it, cut at a
// character boundary and marked with "...". A message stays one short line whatever the
// input holds.
inline constexpr std::size_t kShownBytes = 80;
inline std::string shown(std::string_view text, std::size_t maxBytes = kShownBytes) {
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Stop before a character that would pass the cap; continuation bytes (10xxxxxx) go
    // with the character they continue.
    if (used >= maxBytes && (c & 0xC0) != 0x80)
      return out + "...";
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
      used += 6;
    } else {
      out += char(c);
      ++used;
    }
  }
  return out;
}

} // namespace presets::text
