// The library shows the host one symbol, without a version tag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names `nm -D --defined-only` lists for a library.
std::vector<std::string> definedDynamicSymbols(const std::string &path) {
  const std::string command = "nm -D --defined-only '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return {"<nm could not be run>"};
  std::string listing;
  std::array<char, 512> chunk{};
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe.get()) != nullptr)
    listing += chunk.data();
  std::vector<std::string> names;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // "<address> <type> <name>"
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name)
      names.push_back(type + " " + name);
  }
  return names;
}

TEST(Exports, OnlyTheEntryPoint) {
  EXPECT_THAT(definedDynamicSymbols(RGBCURVES_EFFECT_PATH), ::testing::ElementsAre("T EffectMain"));
}

} // namespace
