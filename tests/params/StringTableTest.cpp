// The static string table itself, read from the effect's static library: every entry's full
// text, the closing entry and the descriptor the host is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "interface/HostInterface.h"
#include "params/StringTable.h"
#include "tests/params/ExpectedStrings.h"

namespace {

TEST(StringTableEntries, DescriptorNamesTheTableAndCountsTheClosingEntry) {
  const StringTableDescriptor *descriptor = HXFilter::stringTableDescriptor();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_STREQ(descriptor->tableName, "FX");
  EXPECT_EQ(descriptor->entryCount, 156u);
  ASSERT_NE(descriptor->entries, nullptr);

  const StringTableEntry &closing = descriptor->entries[155];
  EXPECT_EQ(closing.text, nullptr);
  EXPECT_EQ(closing.reserved[0], -1);
  EXPECT_EQ(closing.reserved[1], -1);
  EXPECT_EQ(closing.reserved[2], 0);
}

TEST(StringTableEntries, EveryTextIsKeyEqualsDefault) {
  const StringTableEntry *entries = HXFilter::stringTableDescriptor()->entries;
  const std::map<int, expected_strings::Entry> expected = expected_strings::all();
  ASSERT_EQ(expected.size(), 154u);
  for (int id = 1; id <= 154; ++id) {
    SCOPED_TRACE(id);
    ASSERT_NE(entries[id].text, nullptr);
    EXPECT_EQ(std::string(entries[id].text), expected.at(id).full());
    EXPECT_EQ(entries[id].reserved[0], 0);
    EXPECT_EQ(entries[id].reserved[1], 0);
    EXPECT_EQ(entries[id].reserved[2], 0);
    // Every default text that becomes a name fits the 32-byte field with its terminator.
    const std::string &text = expected.at(id).defaultText;
    if (text.find('|') == std::string::npos) {
      EXPECT_LE(text.size(), std::size_t{kParamNameCapacity - 1});
    }
  }
}

TEST(StringTableEntries, NoticeEntryIsKey0000) {
  const char *notice = HXFilter::stringTableDescriptor()->entries[0].text;
  ASSERT_NE(notice, nullptr);
  const std::string text = notice;
  EXPECT_EQ(text.rfind("$$$/Trovix/HXFilters/RGBCurves/0000=RGBCurves...^n", 0), 0u) << text;
  EXPECT_NE(text.find("2025-2026"), std::string::npos);
  EXPECT_EQ(text.find('=', text.find('=') + 1), std::string::npos) << "one '=' only";
  EXPECT_EQ(text.find("^n", text.find("^n") + 1), std::string::npos) << "a one-line notice";
}

} // namespace
