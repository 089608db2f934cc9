// The string table as the host sees it: what DefineParameters looked up, with the host kit
// answering each id with the entry's default text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "hostkit/Host.h"
#include "tests/host/EffectTestSupport.h"
#include "tests/params/ExpectedStrings.h"

namespace {

using effect_test::callsNamed;
using effect_test::effectLibrary;

// Id -> text, as the host answered during one DefineParameters.
std::map<int, std::string> lookedUpTexts() {
  hostkit::Host host(effectLibrary());
  EXPECT_EQ(host.startUp(), 0);
  EXPECT_EQ(host.defineParameters(), 0);
  std::map<int, std::string> texts;
  for (const hostkit::HostCall &call : callsNamed(host.calls(), "LookupString"))
    texts[static_cast<int>(call.arguments.at(0))] = call.text;
  return texts;
}

TEST(StringTable, LookedUpTextsAreTheDefaultTexts) {
  const std::map<int, std::string> texts = lookedUpTexts();
  const std::map<int, expected_strings::Entry> expected = expected_strings::all();

  // Entries 1 to 5 and 10 to 154 are looked up; 0 and 6 to 9 are for the host only.
  std::set<int> ids;
  for (const auto &[id, text] : texts)
    ids.insert(id);
  std::set<int> expectedIds = {1, 2, 3, 4, 5};
  for (int id = 10; id <= 154; ++id)
    expectedIds.insert(id);
  EXPECT_EQ(ids, expectedIds);

  for (const auto &[id, text] : texts) {
    SCOPED_TRACE(id);
    EXPECT_EQ(text, expected.at(id).defaultText);
  }
}

TEST(StringTable, NamedEdgeTexts) {
  const std::map<int, std::string> texts = lookedUpTexts();
  const std::map<int, std::string> cases = {
      {10, "Point 1 X Master Channel Curve"},
      {43, "Point 1 Y Red Channel Curve"},
      {137, "Point 16 Y Blue Channel Curve"},
      {149, "Output"},
      {150, "Composite|Luma"},
      {151, " "},
      {152, "Show Mask"},
      {153, "Invert"},
      {154, "None|Invert Limit Color|Invert Mask"},
  };
  for (const auto &[id, text] : cases) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(texts.count(id));
    EXPECT_EQ(texts.at(id), text);
  }
}

} // namespace
