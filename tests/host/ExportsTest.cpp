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
              ::testing::Contains(::testing::StartsWith("U atan2f"))); // the listing was read
  for (std::string name : imports) {
    name = name.substr(0, name.find('@')); // "U getenv@GLIBC_2.2.5" -> "U getenv"
    EXPECT_THAT(name, ::testing::Not(::testing::AnyOf("U getenv", "U secure_getenv", "U fopen",
                                                      "U fopen64", "U open", "U open64")));
  }
}

// A host's conversion library need offer only its services: the effect imports nothing else
// unversioned (the C and C++ runtimes' symbols carry their version tags; a sanitizer build's
// runtime its own prefixes), and no test hook.
TEST(Exports, ImportsOnlyTheRuntimesAndTheConversionServices) {
  const std::vector<std::string> imports =
      dynamicSymbols(RGBCURVES_EFFECT_PATH, "--undefined-only");
  ASSERT_THAT(imports, ::testing::Contains("U IR_Convert")); // the listing was read
  const std::vector<std::string> services = {"U IR_Convert", "U IR_AllocateTransientMemoryBlock",
                                             "U IR_FreeTransientMemoryBlock",
                                             "U SDKToBEPixelFormat", "U BEToIRPixelFormat"};
  for (const std::string &name : imports) {
    EXPECT_THAT(name, ::testing::Not(::testing::StartsWith("U IR_Test")));
    const bool versioned = name.find('@') != std::string::npos;
    const bool weak = name.rfind("w ", 0) == 0 || name.rfind("v ", 0) == 0;
    const bool sanitizer = name.rfind("U __asan", 0) == 0 || name.rfind("U __ubsan", 0) == 0 ||
                           name.rfind("U __sanitizer", 0) == 0 || name.rfind("U __lsan", 0) == 0;
    const bool service = std::find(services.begin(), services.end(), name) != services.end();
    EXPECT_TRUE(versioned || weak || sanitizer || service) << name;
  }
}

} // namespace
