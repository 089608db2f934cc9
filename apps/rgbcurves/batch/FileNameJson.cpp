/*
 * Stores file names of arbitrary bytes in JSON and reads them back unchanged. sequenceAt is the
 * one judge of what is valid UTF-8: isUtf8 walks a name with it, and putFileName uses it again to
 * replace bad bytes in the readable form. The presence of the "_hex" key tells getFileName which
 * form is exact.
 */
#include "apps/rgbcurves/batch/FileNameJson.h"

#include <cstdint>
#include <stdexcept>

namespace rgbcurves {
namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t sequenceAt(const std::string &text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return 1;
  std::size_t length;
  uint32_t value, least;
  if ((lead & 0xE0) == 0xC0) {
    // least is the smallest value that needs this many bytes; a smaller one is an overlong form.
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and the loop below must not read past
  // it.
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // The bytes C0 AF decode to 0x2F, below the least of 0x80, and are refused.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  return length;
}

} // namespace

bool isUtf8(const std::string &text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceAt(text, at);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

void putFileName(nlohmann::ordered_json &record, const std::string &key, const std::string &name) {
  if (isUtf8(name)) {
    record[key] = name;
    return;
  }
  std::string readable, hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  // A bad byte moves on by one, so a valid sequence right after it is kept. The name 'a' followed
  // by byte FF is stored as "a" and U+FFFD, with the hex "61ff".
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceAt(name, at);
    readable += length ? name.substr(at, length) : std::string("\xEF\xBF\xBD");
    at += length ? length : 1;
  }
  for (const char c : name) {
    // Without the cast a byte from 0x80 up could be negative where char is signed, and index
    // before the table.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  record[key] = readable;
  record[key + "_hex"] = hex;
}

std::string getFileName(const nlohmann::ordered_json &record, const std::string &key) {
  const auto exact = record.find(key + "_hex");
  // Without the hex key the name was valid UTF-8 and its plain text is already exact.
  if (exact == record.end())
    return record.at(key).get<std::string>();
  const std::string hex = exact->get<std::string>();
  if (hex.size() % 2 != 0)
    throw std::runtime_error(key + "_hex: expected two hexadecimal digits a byte");
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    name += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return name;
}

} // namespace rgbcurves
