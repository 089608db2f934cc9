// The property list ("PIPL" resource 16000) through which a host learns what the library is
// before it calls anything. Built at compile time from the numbers start-up reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/EffectVersion.h"
#include "interface/HostInterface.h"

namespace HXFilter::descriptor {

inline constexpr char kVendor[] = "Q7VX";
inline constexpr char kKind[] = "eFKT";
inline constexpr char kName[] = "$$$/Trovix/HXFilters/RGBCurves/Name=RGB Curves";
inline constexpr char kCategory[] =
    "$$$/Trovix/FiltersAndEffects/Category/ColorCorrection=Color Correction";
inline constexpr uint32_t kPropertyCount = 11;

// Writes the resource through a sink that takes one byte at a time, so that one pass can
// measure it and a second fill an array of exactly that size.
template <typename Sink> class ResourceWriter {
public:
  constexpr explicit ResourceWriter(Sink &sink) : sink_(sink) {}

  constexpr void u8(uint8_t value) { sink_.put(value); }
  constexpr void u16(uint16_t value) {
    u8(static_cast<uint8_t>(value));
    u8(static_cast<uint8_t>(value >> 8));
  }
  constexpr void u32(uint32_t value) {
    u16(static_cast<uint16_t>(value));
    u16(static_cast<uint16_t>(value >> 16));
  }
  // A four-character code is a little-endian word whose most significant byte is the first
  // character, so its bytes are stored in reverse.
  constexpr void code(const char (&text)[5]) {
    u32(static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
        static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
  }

  constexpr void codeProperty(const char (&key)[5], const char (&value)[5]) {
    header(key, 4);
    code(value);
  }
  constexpr void wordProperty(const char (&key)[5], uint32_t value) {
    header(key, 4);
    u32(value);
  }
  // The one property whose fill is not counted in its length.
  constexpr void halfWordProperty(const char (&key)[5], uint16_t value) {
    header(key, 2);
    u16(value);
    fill(2);
  }
  // A length byte, the characters, then zero fill to a multiple of 4, counted in the length.
  template <std::size_t N>
  constexpr void lengthPrefixedProperty(const char (&key)[5], const char (&text)[N]) {
    static_assert(N - 1 <= 255, "a length-prefixed string holds at most 255 characters");
    const uint32_t used = 1 + (N - 1);
    header(key, roundUp4(used));
    u8(static_cast<uint8_t>(N - 1));
    for (std::size_t i = 0; i + 1 < N; ++i)
      u8(static_cast<uint8_t>(text[i]));
    fill(roundUp4(used) - used);
  }
  // The characters, the terminator, then zero fill, counted in the length.
  template <std::size_t N>
  constexpr void terminatedProperty(const char (&key)[5], const char (&text)[N]) {
    header(key, roundUp4(N));
    for (std::size_t i = 0; i < N; ++i)
      u8(static_cast<uint8_t>(text[i]));
    fill(roundUp4(N) - N);
  }

  constexpr uint32_t properties() const { return properties_; }

private:
  static constexpr uint32_t roundUp4(std::size_t n) {
    return static_cast<uint32_t>((n + 3) & ~std::size_t{3});
  }
  constexpr void header(const char (&key)[5], uint32_t length) {
    code(kVendor);
    code(key);
    u32(0); // identifier
    u32(length);
    ++properties_;
  }
  constexpr void fill(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      u8(0);
  }

  Sink &sink_;
  uint32_t properties_ = 0;
};

// Returns the number of properties written.
template <typename Sink> constexpr uint32_t writeEffectDescriptor(Sink &sink) {
  ResourceWriter<Sink> out(sink);
  out.u16(1); // resource word
  out.u32(0); // list version
  out.u32(kPropertyCount);
  out.codeProperty("kind", kKind);
  out.lengthPrefixedProperty("name", kName);
  out.lengthPrefixedProperty("catg", kCategory);
  out.terminatedProperty("8664", HX_EFFECT_ENTRY_POINT);
  out.wordProperty("ePVR", 2);
  out.wordProperty("eSVR", 13);
  out.wordProperty("eVER", kEffectVersion);
  out.halfWordProperty("eINF", 0);
  out.wordProperty("eGLO", kEffectGlobalFlags);
  out.lengthPrefixedProperty("eMNA", kEffectMatchName);
  out.wordProperty("hxFL", 8);
  return out.properties();
}

struct CountingSink {
  std::size_t size = 0;
  constexpr void put(uint8_t) { ++size; }
};

template <std::size_t N> struct ArraySink {
  std::array<uint8_t, N> bytes{};
  std::size_t size = 0;
  constexpr void put(uint8_t value) { bytes[size++] = value; }
};

inline constexpr std::size_t kDescriptorSize = [] {
  CountingSink sink;
  if (writeEffectDescriptor(sink) != kPropertyCount)
    throw "the property count does not match the properties written";
  return sink.size;
}();
static_assert(kDescriptorSize == 362, "the resource is 362 bytes");

inline constexpr std::array<uint8_t, kDescriptorSize> kDescriptorBytes = [] {
  ArraySink<kDescriptorSize> sink;
  writeEffectDescriptor(sink);
  return sink.bytes;
}();

} // namespace HXFilter::descriptor
