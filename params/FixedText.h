// A NUL-terminated text of bounded length built at compile time, for the names that are made
// by rule (curve-point texts and symbols) rather than written out.
#pragma once

#include <cstddef>

namespace HXFilter {

template <std::size_t Capacity> struct FixedText {
  char text[Capacity] = {};
  std::size_t length = 0;

  constexpr FixedText &append(const char *part) {
    while (*part != '\0')
      append(*part++);
    return *this;
  }
  constexpr FixedText &append(char c) {
    // Overflow stops constant evaluation: a name that does not fit is a build error.
    if (length + 1 >= Capacity)
      throw "FixedText capacity exceeded";
    text[length++] = c;
    text[length] = '\0';
    return *this;
  }
  constexpr FixedText &appendNumber(int value) {
    if (value >= 10)
      appendNumber(value / 10);
    return append(static_cast<char>('0' + value % 10));
  }
};

} // namespace HXFilter
