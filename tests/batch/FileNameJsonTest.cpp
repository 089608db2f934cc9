// File names in batch records: UTF-8 ones as they are, any other readable and exact, and
// every one read back as it was.
#include <gtest/gtest.h>

#include "apps/rgbcurves/batch/FileNameJson.h"

namespace {

TEST(FileNameJson, EveryNameIsWrittenAsValidJsonAndReadBackExactly) {
  const struct {
    std::string name;
    bool utf8;
    std::string readable; // as written under the key
  } cases[] = {
      {"a.png", true, "a.png"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5.mov", true,
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5.mov"},
      {"caf\xe9.png", false, "caf\xef\xbf\xbd.png"},                           // Latin-1
      {"\xc0\xaf.png", false, "\xef\xbf\xbd\xef\xbf\xbd.png"},                 // an overlong '/'
      {"\xed\xa0\x80.png", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.png"}, // a surrogate
      {"cut\xe2\x82", false, "cut\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto &c : cases) {
    nlohmann::ordered_json record;
    rgbcurves::putFileName(record, "input", c.name);
    EXPECT_EQ(rgbcurves::isUtf8(c.name), c.utf8) << c.readable;
    EXPECT_EQ(record.at("input"), c.readable);
    EXPECT_EQ(record.contains("input_hex"), !c.utf8) << c.readable;
    const auto read = nlohmann::ordered_json::parse(record.dump());
    EXPECT_EQ(rgbcurves::getFileName(read, "input"), c.name) << c.readable;
  }
}

} // namespace
