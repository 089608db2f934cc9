// Reading the effect descriptor: the ELF section with libelf, the property list by hand.
#include "hostkit/EffectDescriptor.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/FileDescriptor.h"

namespace hostkit {
namespace {

// Builds the word byte by byte, so neither the machine's byte order nor the alignment of the data
// matters: bytes 02 00 08 00 give 0x00080002, or 524290. Widening each byte before its shift keeps
// a high bit out of a signed int. Nothing is bounds-checked here; the caller must know that at + 3
// is inside the vector.
uint32_t readLittle32(const std::vector<uint8_t> &bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// For property data that requireLength has already found to be 4 bytes long.
uint32_t readLittle32(const std::vector<uint8_t> &data) {
  return readLittle32(data, 0);
}

// A four-character code of the resource: a little-endian word whose most significant byte is
// the first character.
std::string fourCharacterCode(uint32_t word) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) {
    // The shifts run 24, 16, 8, 0, so the word 0x6E616D65, stored in the file as 65 6D 61 6E,
    // reads "name".
    text[i] = char((word >> (24 - 8 * i)) & 0xFF);
  }
  return text;
}

std::string describeKey(size_t number, const std::string &key) {
  std::string printable;
  for (char c : key) {
    // Keys come straight from the file and may hold any byte; replacing the unprintable ones keeps
    // the error message readable.
    printable += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return "property " + std::to_string(number) + " (\"" + printable + "\")";
}

// Being noreturn, it lets the checks below go on without a return after a failed test.
[[noreturn]] void malformed(const std::string &what) {
  throw Error("effect descriptor: " + what);
}

// Must come before readLittle32 on the same data, which would otherwise read past a shorter value.
void requireLength(const DescriptorProperty &property, size_t number, size_t expected) {
  if (property.data.size() != expected) {
    malformed(describeKey(number, property.key) + " has length " +
              std::to_string(property.data.size()) + ", expected " + std::to_string(expected));
  }
}

// A length byte, then that many characters, all inside the property's data.
std::string lengthPrefixedString(const DescriptorProperty &property, size_t number) {
  if (property.data.empty()) {
    malformed(describeKey(number, property.key) + " is empty, expected a length-prefixed string");
  }
  size_t length = property.data[0];
  // The length byte itself takes one place: a length of 5 needs at least 6 bytes. Bytes beyond the
  // string are accepted and ignored.
  if (length + 1 > property.data.size()) {
    malformed(describeKey(number, property.key) + " claims a string of " + std::to_string(length) +
              " characters in " + std::to_string(property.data.size()) + " bytes");
  }
  return std::string(property.data.begin() + 1, property.data.begin() + 1 + long(length));
}

std::string terminatedString(const DescriptorProperty &property, size_t number) {
  // Stops at the first zero byte; whatever follows it inside the property is dropped.
  auto end = std::find(property.data.begin(), property.data.end(), uint8_t(0));
  if (end == property.data.end()) {
    malformed(describeKey(number, property.key) + " is not NUL-terminated within its " +
              std::to_string(property.data.size()) + " bytes");
  }
  return std::string(property.data.begin(), end);
}

void decodeValue(EffectDescriptor &descriptor, const DescriptorProperty &property, size_t number) {
  const std::string &key = property.key;
  // A key without a branch here is no error: the property is still kept raw in the list. Should a
  // key occur twice, the later value overwrites the decoded field, while find returns the earlier
  // property.
  if (key == "kind") {
    requireLength(property, number, 4);
    descriptor.kind = fourCharacterCode(readLittle32(property.data));
  } else if (key == "name") {
    descriptor.name = lengthPrefixedString(property, number);
  } else if (key == "catg") {
    descriptor.category = lengthPrefixedString(property, number);
  } else if (key == "8664") {
    descriptor.entryPoint = terminatedString(property, number);
  } else if (key == "eVER") {
    requireLength(property, number, 4);
    descriptor.version = readLittle32(property.data);
  } else if (key == "eGLO") {
    requireLength(property, number, 4);
    descriptor.globalFlags = readLittle32(property.data);
  } else if (key == "eMNA") {
    descriptor.matchName = lengthPrefixedString(property, number);
  }
}

struct ElfCloser {
  void operator()(Elf *elf) const { elf_end(elf); }
};

void initialiseLibelf() {
  // elf_version sets libelf's global state: once per process, before any thread reads a file.
  static std::once_flag once;
  // Static, so a failed initialisation is remembered and every later call throws as well instead
  // of trying again.
  static bool ready = false;
  std::call_once(once, [] { ready = elf_version(EV_CURRENT) != EV_NONE; });
  if (!ready) {
    throw Error(std::string("libelf cannot be initialised: ") + elf_errmsg(-1));
  }
}

std::vector<uint8_t> readSection(const std::string &path, const char *sectionName) {
  initialiseLibelf();
  // O_CLOEXEC keeps the descriptor from leaking into programs this process may start.
  common::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    throw Error(path + ": cannot open: " + std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throw Error(path + ": not a regular file");
  }
  // Declared after fd and therefore destroyed before it, so that libelf is done with the file
  // while it is still open.
  std::unique_ptr<Elf, ElfCloser> elf(elf_begin(fd.get(), ELF_C_READ, nullptr));
  // elf_begin also accepts archives and unknown contents, so the kind has to be tested separately.
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) {
    throw Error(path + ": not an ELF file");
  }
  size_t namesIndex = 0;
  if (elf_getshdrstrndx(elf.get(), &namesIndex) != 0) {
    throw Error(path + ": cannot read the section names: " + elf_errmsg(-1));
  }
  for (Elf_Scn *section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header{};
    if (gelf_getshdr(section, &header) == nullptr) {
      throw Error(path + ": cannot read a section header: " + elf_errmsg(-1));
    }
    // Section names are offsets into a string table of their own, whose index was fetched above; a
    // name that cannot be resolved just makes the section one that does not match.
    const char *name = elf_strptr(elf.get(), namesIndex, header.sh_name);
    if (name == nullptr || std::strcmp(name, sectionName) != 0) {
      continue;
    }
    // Such a section has a size in its header but occupies no space in the file, so there would be
    // nothing to decode.
    if (header.sh_type == SHT_NOBITS) {
      throw Error(path + ": section " + sectionName + " has no bytes in the file");
    }
    std::vector<uint8_t> bytes;
    // Raw data comes untranslated, in one or more pieces that are joined in order. An empty piece
    // may have a null buffer, which must not enter the pointer arithmetic. The first section with
    // the right name ends the search.
    for (Elf_Data *data = elf_rawdata(section, nullptr); data != nullptr;
         data = elf_rawdata(section, data)) {
      const auto *begin = static_cast<const uint8_t *>(data->d_buf);
      if (begin != nullptr) {
        bytes.insert(bytes.end(), begin, begin + data->d_size);
      }
    }
    return bytes;
  }
  throw Error(path + ": has no section " + sectionName + " (no effect descriptor)");
}

} // namespace

// A linear search that returns the first match. The pointer goes into this descriptor's own list
// and lasts no longer than that list stays unchanged.
const DescriptorProperty *EffectDescriptor::find(const std::string &key) const {
  for (const DescriptorProperty &property : properties) {
    if (property.key == key) {
      return &property;
    }
  }
  return nullptr;
}

// Walks the list once with a cursor, at, that never passes the end of the bytes. Each length is
// compared with what remains before it is used, which also keeps the unsigned subtractions from
// wrapping.
EffectDescriptor decodeEffectDescriptor(const std::vector<uint8_t> &bytes) {
  constexpr size_t kHeaderSize = 10;   // resource word, list version, count
  constexpr size_t kPropertyHead = 16; // vendor, key, identifier, length
  const std::string total = " of the " + std::to_string(bytes.size()) + "-byte resource";
  if (bytes.size() < kHeaderSize) {
    malformed(std::to_string(bytes.size()) + " bytes, shorter than the " +
              std::to_string(kHeaderSize) + "-byte header");
  }
  uint32_t resourceWord = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
  if (resourceWord != 1) {
    malformed("resource word " + std::to_string(resourceWord) + ", expected 1");
  }
  uint32_t listVersion = readLittle32(bytes, 2);
  if (listVersion != 0) {
    malformed("list version " + std::to_string(listVersion) + ", expected 0");
  }
  uint32_t count = readLittle32(bytes, 6);
  // The count is fixed, so a wrong one is refused here and cannot drive the loop below.
  if (count != kDescriptorPropertyCount) {
    malformed("property count " + std::to_string(count) + ", expected " +
              std::to_string(kDescriptorPropertyCount));
  }

  EffectDescriptor descriptor;
  descriptor.bytes = bytes;
  size_t at = kHeaderSize;
  for (size_t number = 1; number <= count; ++number) {
    if (bytes.size() - at < kPropertyHead) {
      malformed("property " + std::to_string(number) + " at byte " + std::to_string(at) +
                " runs past the end" + total);
    }
    DescriptorProperty property;
    property.offset = at;
    property.vendor = fourCharacterCode(readLittle32(bytes, at));
    property.key = fourCharacterCode(readLittle32(bytes, at + 4));
    property.identifier = readLittle32(bytes, at + 8);
    // Held in 64 bits so that rounding up cannot wrap, even for a length of 0xFFFFFFFF.
    uint64_t length = readLittle32(bytes, at + 12);
    // Rounds up to a multiple of 4: length 5 gives 8, 4 stays 4 and 0 stays 0. For a first
    // property at byte 10 with length 5, the data is at bytes 26 to 30, the fill at 31 to 33, and
    // the next property begins at 34.
    uint64_t filled = (length + 3) / 4 * 4;
    at += kPropertyHead;
    if (length > bytes.size() - at) {
      malformed(describeKey(number, property.key) + " has length " + std::to_string(length) +
                ", past the end" + total);
    }
    // The data itself may fit while its fill does not, as when a last property of length 5 ends
    // the resource at once.
    if (filled > bytes.size() - at) {
      malformed(describeKey(number, property.key) + ": its fill to a multiple of 4 runs past " +
                "the end" + total);
    }
    property.data.assign(bytes.begin() + long(at), bytes.begin() + long(at + length));
    for (size_t fill = at + length; fill < at + filled; ++fill) {
      if (bytes[fill] != 0) {
        malformed(describeKey(number, property.key) + ": fill byte " + std::to_string(fill) +
                  " is not zero");
      }
    }
    at += filled;
    // Decoded before the property is moved into the list, because the move empties it.
    decodeValue(descriptor, property, number);
    descriptor.properties.push_back(std::move(property));
  }
  if (at != bytes.size()) {
    malformed(std::to_string(bytes.size() - at) + " bytes after the last property" + total);
  }
  return descriptor;
}

EffectDescriptor readEffectDescriptor(const std::string &libraryPath) {
  std::vector<uint8_t> bytes = readSection(libraryPath, kDescriptorSectionName);
  // Only decoding errors get the path and section put in front; those from readSection already
  // begin with the path.
  try {
    return decodeEffectDescriptor(bytes);
  } catch (const Error &error) {
    throw Error(libraryPath + ": section " + kDescriptorSectionName + ": " + error.what());
  }
}

} // namespace hostkit
