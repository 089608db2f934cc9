// The property list an effect library carries in its file, read without loading it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

struct DescriptorProperty {
  std::string vendor; // four characters, in reading order ("Q7VX")
  std::string key;    // "kind", "name", ...
  uint32_t identifier = 0;
  std::vector<uint8_t> data; // length bytes, fill not included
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
};

// Reads the section ".pipl.16000" of an ELF file and decodes it; throws hostkit::Error when
// the file, the section or the resource is missing or malformed.
EffectDescriptor readEffectDescriptor(const std::string& libraryPath);
// Decodes resource bytes as above.
EffectDescriptor decodeEffectDescriptor(const std::vector<uint8_t>& bytes);

} // namespace hostkit
