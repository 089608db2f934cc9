// Decoding the effect descriptor: the resource the effect is meant to carry, and bytes that
// are wrong in every way a reader must notice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "FakeEffectPaths.h"

namespace hostkit {
namespace {

using ::testing::HasSubstr;

// Writes the resource as the effect lays it out: codes as little-endian words with the first
// character in the most significant byte, every property filled to 4 bytes.
class ResourceWriter {
public:
  // Low byte first: 0x0102 is stored as 02 01. Higher bits of the value are dropped.
  void word16(uint32_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
  }
  void word32(uint32_t value) {
    word16(value & 0xFFFF);
    word16(value >> 16);
  }
  // Reads exactly four characters, so the text must have at least that many. "kind" is stored as
  // the bytes d, n, i, k.
  void code(const char *text) {
    word32(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3])));
  }
  // Writes a 16-byte header of vendor, key, identifier and length, then the data. The length
  // counts the data alone, so two bytes of data have length 2 but take up four.
  void property(const char *key, const std::vector<uint8_t> &data) {
    code("Q7VX");
    code(key);
    word32(0);
    word32(uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Properties start after the 10-byte resource header, so alignment is measured from byte 10
    // and not from the start.
    while ((bytes.size() - 10) % 4 != 0) {
      bytes.push_back(0);
    }
  }
  static std::vector<uint8_t> number(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  }
  // A length byte and the characters, zero-filled to a multiple of 4 within the length.
  static std::vector<uint8_t> pascal(const std::string &text) {
    // Rounds the length byte plus the characters up to a multiple of 4: 46 characters need 47
    // bytes and get 48. The zeros added here count as data, unlike the fill that property() adds.
    std::vector<uint8_t> data((text.size() + 1 + 3) / 4 * 4, 0);
    // One byte holds the length, so the text may have at most 255 characters.
    data[0] = uint8_t(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      data[i + 1] = uint8_t(text[i]);
    }
    return data;
  }
  std::vector<uint8_t> bytes;
};

// The malformed cases below change bytes at fixed offsets, so a new order or another text length
// here means working those offsets out again.
std::vector<uint8_t> effectResource() {
  ResourceWriter w;
  w.word16(1);
  w.word32(0);
  w.word32(11);
  w.property("kind", {'T', 'K', 'F', 'e'}); // "eFKT" stored reversed
  w.property("name", ResourceWriter::pascal("$$$/Trovix/HXFilters/RGBCurves/Name=RGB Curves"));
  w.property("catg", ResourceWriter::pascal(
                         "$$$/Trovix/FiltersAndEffects/Category/ColorCorrection=Color Correction"));
  // Ten characters and two zeros: the terminator and one byte to reach a multiple of 4.
  w.property("8664", {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0});
  w.property("ePVR", ResourceWriter::number(2));
  w.property("eSVR", ResourceWriter::number(13));
  w.property("eVER", ResourceWriter::number(524290));
  // The one value whose length is no multiple of 4, so two fill bytes follow that its length does
  // not count.
  w.property("eINF", {0, 0});
  w.property("eGLO", ResourceWriter::number(0x8040));
  w.property("eMNA", ResourceWriter::pascal("VELK RGB Curves"));
  w.property("hxFL", ResourceWriter::number(8));
  return w.bytes;
}

TEST(Descriptor, DecodesTheEffectsResource) {
  std::vector<uint8_t> bytes = effectResource();
  // 10 header bytes, 11 property headers of 16, 174 bytes of data and 2 bytes of uncounted fill.
  ASSERT_EQ(bytes.size(), 362u);
  EffectDescriptor d = decodeEffectDescriptor(bytes);
  EXPECT_EQ(d.bytes, bytes);
  // The stored bytes are reversed; the decoder gives the code back in reading order.
  EXPECT_EQ(d.kind, "eFKT");
  EXPECT_EQ(d.name, "$$$/Trovix/HXFilters/RGBCurves/Name=RGB Curves");
  EXPECT_EQ(d.category, "$$$/Trovix/FiltersAndEffects/Category/ColorCorrection=Color Correction");
  EXPECT_EQ(d.entryPoint, "EffectMain");
  EXPECT_EQ(d.matchName, "VELK RGB Curves");
  EXPECT_EQ(d.version, 524290u);
  EXPECT_EQ(d.globalFlags, 0x8040u);

  const char *keys[] = {"kind", "name", "catg", "8664", "ePVR", "eSVR",
                        "eVER", "eINF", "eGLO", "eMNA", "hxFL"};
  // Lengths as stored: strings include their length byte and zeros, while "eINF" leaves its fill
  // out.
  const size_t lengths[] = {4, 48, 72, 12, 4, 4, 4, 2, 4, 16, 4};
  ASSERT_EQ(d.properties.size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(d.properties[i].vendor, "Q7VX");
    EXPECT_EQ(d.properties[i].key, keys[i]);
    EXPECT_EQ(d.properties[i].identifier, 0u);
    EXPECT_EQ(d.properties[i].data.size(), lengths[i]);
    EXPECT_EQ((d.properties[i].offset - 10) % 4, 0u);
  }
  ASSERT_NE(d.find("eSVR"), nullptr);
  EXPECT_EQ(d.find("eSVR")->data, ResourceWriter::number(13));
  EXPECT_EQ(d.find("none"), nullptr);
}

TEST(Descriptor, ReadsTheSectionOfALibraryFile) {
  // These bytes come from the section that the fake effect builds at compile time, so its values
  // must match buildDescriptor.
  EffectDescriptor d = readEffectDescriptor(testing::kFakeEffect);
  EXPECT_EQ(d.kind, "eFKT");
  EXPECT_EQ(d.name, "$$$/Test/Name=Fake Effect");
  EXPECT_EQ(d.category, "$$$/Test/Category=Testing");
  EXPECT_EQ(d.entryPoint, "EffectMain");
  EXPECT_EQ(d.matchName, "HostKit Fake");
  EXPECT_EQ(d.version, 0x10001u);
  EXPECT_EQ(d.globalFlags, 0x8040u);
  EXPECT_EQ(d.properties.size(), 11u);
}

struct Malformation {
  const char *what;
  // Takes the resource by value and returns the changed bytes, so no case can affect another.
  std::vector<uint8_t> (*change)(std::vector<uint8_t>);
  const char *message;
};

// Overwrites one byte; the offset must lie inside the resource, as it is not checked. Writing 0x80
// at byte 9, the top byte of the count, turns 11 into 2147483659. Calls can be nested to change
// two bytes, as for the entry point's two closing zeros at 208 and 209.
std::vector<uint8_t> at(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
  bytes[offset] = value;
  return bytes;
}

// Eleven properties, the 2-byte info value last, its uncounted fill missing.
std::vector<uint8_t> infoLastWithoutFill() {
  ResourceWriter w;
  w.word16(1);
  w.word32(0);
  w.word32(11);
  // Ten plain number properties come first, so that the short one is the eleventh and nothing can
  // follow it.
  for (int i = 0; i < 10; ++i) {
    w.property("ePVR", ResourceWriter::number(2));
  }
  w.property("eINF", {0, 0});
  // Takes off the two zeros that property() has just added, leaving 228 bytes, which end right
  // after the counted data.
  w.bytes.resize(w.bytes.size() - 2);
  return w.bytes;
}

// Offsets in the resource above: the name's length byte at 46, the entry point's data at
// 198, the info value's uncounted fill at 288.
const Malformation kMalformations[] = {
    {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; },
     "0 bytes, shorter than the 10-byte header"},
    {"header cut",
     [](std::vector<uint8_t> b) {
       // One byte less than the header needs.
       b.resize(9);
       return b;
     },
     "9 bytes, shorter than the 10-byte header"},
    {"resource word", [](std::vector<uint8_t> b) { return at(b, 0, 2); },
     "resource word 2, expected 1"},
    {"list version", [](std::vector<uint8_t> b) { return at(b, 2, 1); },
     "list version 1, expected 0"},
    {"too few", [](std::vector<uint8_t> b) { return at(b, 6, 10); },
     "property count 10, expected 11"},
    {"too many", [](std::vector<uint8_t> b) { return at(b, 6, 12); },
     "property count 12, expected 11"},
    {"huge count", [](std::vector<uint8_t> b) { return at(b, 9, 0x80); },
     "property count 2147483659, expected 11"},
    {"last data cut",
     [](std::vector<uint8_t> b) {
       // The last value lies at bytes 358 to 361, so its header is whole and only one data byte is
       // lost.
       b.resize(361);
       return b;
     },
     "property 11 (\"hxFL\") has length 4, past the end of the 361-byte resource"},
    {"header of a property cut",
     [](std::vector<uint8_t> b) {
       // The last property's header covers bytes 342 to 357, so this cut falls inside it, before
       // its length can be read.
       b.resize(350);
       return b;
     },
     "property 11 at byte 342 runs past the end of the 350-byte resource"},
    {"length past the end", [](std::vector<uint8_t> b) { return at(b, 45, 0xFF); },
     "property 2 (\"name\") has length 4278190128, past the end of the 362-byte resource"},
    {"uncounted fill cut", [](std::vector<uint8_t>) { return infoLastWithoutFill(); },
     "property 11 (\"eINF\"): its fill to a multiple of 4 runs past the end"},
    {"bytes after the last",
     [](std::vector<uint8_t> b) {
       // Even aligned zeros are refused once the counted properties have ended.
       b.insert(b.end(), {0, 0, 0, 0});
       return b;
     },
     "4 bytes after the last property of the 366-byte resource"},
    {"fill not zero", [](std::vector<uint8_t> b) { return at(b, 288, 1); },
     "property 8 (\"eINF\"): fill byte 288 is not zero"},
    {"string longer than its property", [](std::vector<uint8_t> b) { return at(b, 46, 200); },
     "property 2 (\"name\") claims a string of 200 characters in 48 bytes"},
    {"entry point not terminated",
     [](std::vector<uint8_t> b) { return at(at(b, 208, 'x'), 209, 'y'); },
     "property 4 (\"8664\") is not NUL-terminated within its 12 bytes"},
};

void PrintTo(const Malformation &m, std::ostream *os) {
  *os << m.what;
}

class DescriptorMalformed : public ::testing::TestWithParam<Malformation> {};

TEST_P(DescriptorMalformed, IsRejectedWithAClearMessage) {
  std::vector<uint8_t> bytes = GetParam().change(effectResource());
  try {
    decodeEffectDescriptor(bytes);
    // FAIL records the failure and returns; it throws no Error, so the handler below does not
    // catch it.
    FAIL() << "accepted";
  } catch (const Error &error) {
    // Matches part of the message, so the decoder may put other words around it.
    EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptorMalformed, ::testing::ValuesIn(kMalformations),
                         [](const auto &info) {
                           std::string name = info.param.what;
                           for (char &c : name) {
                             // Turns each character a test name may not hold into an underscore.
                             c = std::isalnum(uint8_t(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(Descriptor, WrongLengthOfANumberIsRejected) {
  ResourceWriter w;
  w.word16(1);
  w.word32(0);
  w.word32(11);
  // The version has to be the eleventh property, as the expected message names its position.
  for (int i = 0; i < 10; ++i) {
    w.property("ePVR", ResourceWriter::number(2));
  }
  // The layout is sound, since the writer pads the two bytes and the header states length 2. Only
  // the size of the number is wrong.
  w.property("eVER", {1, 2});
  try {
    decodeEffectDescriptor(w.bytes);
    FAIL() << "accepted";
  } catch (const Error &error) {
    EXPECT_THAT(error.what(), HasSubstr("property 11 (\"eVER\") has length 2, expected 4"));
  }
}

} // namespace
} // namespace hostkit
