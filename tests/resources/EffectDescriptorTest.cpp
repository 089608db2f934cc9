// The descriptor in the library file: its bytes against the layout written out here, its
// decoded properties, and its agreement with what start-up reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostkit/EffectDescriptor.h"
#include "hostkit/Host.h"
#include "tests/host/EffectTestSupport.h"

namespace {

using effect_test::effectLibrary;

const std::string kName = "$$$/Trovix/HXFilters/RGBCurves/Name=RGB Curves";
const std::string kCategory =
    "$$$/Trovix/FiltersAndEffects/Category/ColorCorrection=Color Correction";

// Builds the expected resource, byte by byte.
class ExpectedResource {
public:
  // Low byte first, so 11 passed through u32 becomes 0B 00 00 00 whatever the byte order of the
  // machine running the test.
  void u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Stored as the reversed characters: "kind" is "dnik" in the file.
  void code(const std::string &c) { bytes.insert(bytes.end(), c.rbegin(), c.rend()); }
  // The length is passed apart from the data because the two can differ: eINF declares 2 but
  // supplies 4 bytes. Nothing is padded here, so the caller must supply data in multiples of 4 to
  // keep the next property aligned. The header before the data takes 16 bytes: vendor, key,
  // identifier and length.
  void property(const std::string &key, uint32_t length, const std::vector<uint8_t> &data) {
    code("Q7VX");
    code(key);
    u32(0);
    u32(length);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The first byte counts the text alone, neither itself nor the fill, so the text may have at most
// 255 characters. The name has 46: 1 + 46 + 1 zero byte of fill gives the declared 48. The match
// name has 15 and needs no fill to reach 16.
std::vector<uint8_t> lengthPrefixed(const std::string &text, std::size_t fill) {
  std::vector<uint8_t> data(1 + text.size() + fill, 0);
  data[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), data.begin() + 1);
  return data;
}

// The sizes add up to the 362 bytes the tests expect: 10 before the first property, 11 headers of
// 16, and 176 bytes of data. The order of the calls is the order in the file, so it matters as
// much as the values.
std::vector<uint8_t> expectedBytes() {
  ExpectedResource r;
  r.u16(1);
  r.u32(0);
  r.u32(11);
  // Written by hand in stored order: these four bytes read backwards are the "eFKT" that the
  // decoded kind must equal.
  r.property("kind", 4, {'T', 'K', 'F', 'e'});
  r.property("name", 48, lengthPrefixed(kName, 1));
  r.property("catg", 72, lengthPrefixed(kCategory, 1));
  r.property("8664", 12, {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0});
  r.property("ePVR", 4, le32(2));
  r.property("eSVR", 4, le32(13));
  // 524290 is 0x80002, stored as 02 00 08 00.
  r.property("eVER", 4, le32(524290));
  r.property("eINF", 2, {0, 0, 0, 0}); // the 16-bit value, then two uncounted zero bytes
  r.property("eGLO", 4, le32(0x8040));
  r.property("eMNA", 16, lengthPrefixed("VELK RGB Curves", 0));
  r.property("hxFL", 4, le32(8));
  return r.bytes;
}

TEST(EffectDescriptor, FileHoldsTheExactResource) {
  const hostkit::EffectDescriptor descriptor = hostkit::readEffectDescriptor(RGBCURVES_EFFECT_PATH);
  // Asserted first, so that a wrong length stops the test before the whole contents are compared.
  ASSERT_EQ(descriptor.bytes.size(), 362u);
  EXPECT_EQ(descriptor.bytes, expectedBytes());
}

TEST(EffectDescriptor, DecodesToElevenProperties) {
  const hostkit::EffectDescriptor descriptor = hostkit::readEffectDescriptor(RGBCURVES_EFFECT_PATH);
  EXPECT_EQ(descriptor.kind, "eFKT");
  EXPECT_EQ(descriptor.name, kName);
  EXPECT_EQ(descriptor.category, kCategory);
  EXPECT_EQ(descriptor.entryPoint, "EffectMain");
  EXPECT_EQ(descriptor.matchName, "VELK RGB Curves");
  EXPECT_EQ(descriptor.matchName.size(), 15u);
  EXPECT_EQ(descriptor.version, 524290u);
  EXPECT_EQ(descriptor.globalFlags, 0x8040u);

  struct Expected {
    const char *key;
    std::size_t length;
  };
  const Expected expected[] = {{"kind", 4}, {"name", 48}, {"catg", 72}, {"8664", 12},
                               {"ePVR", 4}, {"eSVR", 4},  {"eVER", 4},  {"eINF", 2},
                               {"eGLO", 4}, {"eMNA", 16}, {"hxFL", 4}};
  // Must stop the test on a mismatch: front() needs a property to exist, and the loop indexes
  // expected, which has eleven entries.
  ASSERT_EQ(descriptor.properties.size(), 11u);
  const std::size_t first = descriptor.properties.front().offset;
  EXPECT_EQ(first, 10u); // after the resource word, list version and count
  for (std::size_t i = 0; i < descriptor.properties.size(); ++i) {
    const hostkit::DescriptorProperty &property = descriptor.properties[i];
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(property.vendor, "Q7VX");
    EXPECT_EQ(property.key, expected[i].key);
    EXPECT_EQ(property.identifier, 0u);
    // The declared length, without padding: 2 for eINF although 4 bytes are stored.
    EXPECT_EQ(property.data.size(), expected[i].length);
    // Measured from the first property, since that one starts at 10, itself no multiple of 4. The
    // second starts at 10 + 16 + 4 = 30, a distance of 20.
    EXPECT_EQ((property.offset - first) % 4, 0u) << "each property on a multiple of 4";
  }
}

// The descriptor and start-up draw on the same numbers.
TEST(EffectDescriptor, AgreesWithStartUp) {
  hostkit::Host host(effectLibrary());
  // Start-up has to succeed before the output's version and flags are worth comparing.
  ASSERT_EQ(host.startUp(), 0);
  const hostkit::EffectDescriptor &descriptor = host.library().descriptor();
  EXPECT_EQ(descriptor.version, host.output().version);
  EXPECT_EQ(descriptor.globalFlags, host.output().flags);
  EXPECT_EQ(descriptor.entryPoint, HX_EFFECT_ENTRY_POINT);
}

// The resource stands in a section of its own, exactly its size, found by name.
TEST(EffectDescriptor, SectionOfItsOwn) {
  // -W keeps each section on one line, which the field reading below relies on.
  const std::string command = std::string("readelf -S -W '") + RGBCURVES_EFFECT_PATH + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string listing;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe.get()) != nullptr)
    listing += chunk;
  // "[nr] .pipl.16000 PROGBITS <address> <offset> <size> ..."
  const std::size_t at = listing.find(" .pipl.16000 ");
  // Searching from the name skips the bracketed section number, which may contain a space and
  // would shift the fields.
  ASSERT_NE(at, std::string::npos) << listing;
  std::istringstream fields(listing.substr(at));
  std::string name, type, address, offset, size;
  fields >> name >> type >> address >> offset >> size;
  EXPECT_EQ(type, "PROGBITS");
  // readelf prints the size in hexadecimal without a prefix: 16a is 362.
  EXPECT_EQ(std::stoul(size, nullptr, 16), 362u);
}

} // namespace
