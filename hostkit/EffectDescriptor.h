// The property list an effect library carries in its file, read without loading it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/Error.h"

namespace hostkit {

// The ELF section that holds the resource: its type and identifier.
inline constexpr const char *kDescriptorSectionName = ".pipl.16000";
inline constexpr uint32_t kDescriptorPropertyCount = 11;

struct DescriptorProperty {
  std::string vendor; // four characters, in reading order ("Q7VX")
  std::string key;    // "kind", "name", ...
  uint32_t identifier = 0;
  std::vector<uint8_t> data; // length bytes, fill not included
  size_t offset = 0;         // of the property's first byte within the resource
};

struct EffectDescriptor {
  std::vector<uint8_t> bytes; // the whole resource
  std::vector<DescriptorProperty> properties;
  // Decoded values.
  std::string kind;       // "eFKT"
  std::string name;       // the key=default text
  std::string category;   // the key=default text
  std::string entryPoint; // "EffectMain"
  std::string matchName;  // "VELK RGB Curves"
  uint32_t version = 0;
  uint32_t globalFlags = 0;

  const DescriptorProperty *find(const std::string &key) const; // null when absent
};

// Reads the section ".pipl.16000" of an ELF file and decodes it; throws hostkit::Error when
// the file, the section or the resource is missing or malformed.
EffectDescriptor readEffectDescriptor(const std::string &libraryPath);
// Decodes resource bytes as above: a 16-bit resource word 1, a 32-bit list version 0, a
// 32-bit count of 11, then the properties, each beginning at a multiple of 4 bytes from the
// first, with nothing after the last.
EffectDescriptor decodeEffectDescriptor(const std::vector<uint8_t> &bytes);

} // namespace hostkit
