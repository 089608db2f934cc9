#include "params/ParameterName.h"

#include <cstring>

namespace HXFilter {

namespace {

constexpr bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string fitText(const char *text, std::size_t limit) {
  if (text == nullptr)
    return {};
  const std::size_t length = std::strlen(text);
  if (length <= limit)
    return std::string(text, length);
  // Back off to the start of the character that would be split.
  std::size_t cut = limit;
  while (cut > 0 && isUtf8Continuation(text[cut]))
    --cut;
  return std::string(text, cut);
}

} // namespace HXFilter
