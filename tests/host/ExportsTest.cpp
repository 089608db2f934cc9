// The library shows the host one symbol, without a version tag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names `nm -D <filter>` lists for a library, each as "<type> <name>".
std::vector<std::string> dynamicSymbols(const std::string &path, const char *filter) {
  const std::string command = std::string("nm -D ") + filter + " '" + path + "'";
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
    std::string first, second, third;
    if (fields >> first >> second >> third)
      names.push_back(second + " " + third); // "<address> <type> <name>"
    else if (!first.empty() && !second.empty())
      names.push_back(first + " " + second); // undefined: "<type> <name>"
  }
  return names;
}

TEST(Exports, OnlyTheEntryPoint) {
  EXPECT_THAT(dynamicSymbols(RGBCURVES_EFFECT_PATH, "--defined-only"),
              ::testing::ElementsAre("T EffectMain"));
}

// The effect's only configuration is its parameters: it reads no environment and opens no file.
TEST(Exports, NoEnvironmentOrFileAccess) {
  const std::vector<std::string> imports =
      dynamicSymbols(RGBCURVES_EFFECT_PATH, "--undefined-only");
  ASSERT_THAT(imports,
              ::testing::Contains(::testing::StartsWith("U IR_Convert"))); // the listing was read
  for (std::string name : imports) {
    name = name.substr(0, name.find('@')); // "U getenv@GLIBC_2.2.5" -> "U getenv"
    EXPECT_THAT(name, ::testing::Not(::testing::AnyOf("U getenv", "U secure_getenv", "U fopen",
                                                      "U fopen64", "U open", "U open64")));
  }
}

// A host's conversion library need offer only its services: of the library's symbols the effect
// imports those alone, no test hook; everything else it imports is the C and C++ runtimes',
// which carry their version tags (in a sanitizer build the sanitizer's runtime stands in for
// some of them, untagged).
TEST(Exports, ImportsOnlyTheRuntimesAndTheConversionServices) {
  const std::vector<std::string> imports =
      dynamicSymbols(RGBCURVES_EFFECT_PATH, "--undefined-only");
  ASSERT_THAT(imports, ::testing::Contains("U IR_Convert")); // the listing was read
  const std::string effect = RGBCURVES_EFFECT_PATH;
  const std::string library = effect.substr(0, effect.rfind('/')) + "/libhximaging.so";
  std::vector<std::string> offered;
  for (const std::string &name : dynamicSymbols(library, "--defined-only"))
    offered.push_back("U " + name.substr(name.find(' ') + 1));
  ASSERT_THAT(offered, ::testing::Contains("U IR_TestForcePlainPath")); // the library was read
  const std::vector<std::string> services = {"U IR_Convert", "U IR_AllocateTransientMemoryBlock",
                                             "U IR_FreeTransientMemoryBlock",
                                             "U SDKToBEPixelFormat", "U BEToIRPixelFormat"};
  const auto listed = [](const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const bool sanitized = std::any_of(imports.begin(), imports.end(), [](const std::string &name) {
    return name.rfind("U __asan", 0) == 0 || name.rfind("U __ubsan", 0) == 0;
  });
  for (const std::string &name : imports) {
    EXPECT_THAT(name, ::testing::Not(::testing::StartsWith("U IR_Test")));
    if (listed(offered, name)) {
      EXPECT_TRUE(listed(services, name)) << name;
      continue;
    }
    const bool versioned = name.find('@') != std::string::npos;
    const bool weak = name.rfind("w ", 0) == 0 || name.rfind("v ", 0) == 0;
    EXPECT_TRUE(versioned || weak || sanitized) << name;
  }
}

} // namespace
