// Loading a library by path: the descriptor first, then the code and its entry point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeEffectPaths.h"

namespace hostkit {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Both loads stay alive together, so the second one meets a library that is already loaded.
TEST(LibraryLoad, LoadsTheDescriptorAndTheEntryPoint) {
  auto library = EffectLibrary::load(testing::kFakeEffect);
  EXPECT_EQ(library->path(), testing::kFakeEffect);
  EXPECT_EQ(library->descriptor().matchName, "HostKit Fake");
  EXPECT_NE(library->entryPoint(), nullptr);
  // A library loaded twice is the same code, counted twice by the loader.
  auto again = EffectLibrary::load(testing::kFakeEffect);
  EXPECT_EQ(again->entryPoint(), library->entryPoint());
}

// The process id in the directory name keeps test processes running at the same time from deleting
// each other's files.
class LibraryLoadErrors : public ::testing::Test {
protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("hostkit-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // test opens it.
    std::ofstream(directory_ / "text.so") << "not a library\n";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST_F(LibraryLoadErrors, NameThePathAndWhatWasWrong) {
  struct Case {
    std::string path;
    const char *message;
  };
  // The rows follow the stages of loading: opening the file, its kind, its format, the
  // descriptor's section, the descriptor itself, and last the entry point.
  const Case cases[] = {
      {(directory_ / "missing.so").string(), "cannot open: No such file or directory"},
      {directory_.string(), "not a regular file"},
      {(directory_ / "text.so").string(), "not an ELF file"},
      {testing::kFakeEffectNoSection, "has no section .pipl.16000"},
      {testing::kFakeEffectBadDescriptor,
       "section .pipl.16000: effect descriptor: property count 12, expected 11"},
      {testing::kFakeEffectNoEntry, "does not export the entry point \"EffectMain\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    try {
      EffectLibrary::load(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const Error &error) {
      // Both parts are required: the path with a colon after it, and the reason.
      EXPECT_THAT(error.what(), AllOf(HasSubstr(c.path + ": "), HasSubstr(c.message)));
    }
  }
}

// A null library is refused at construction, before any command could use it.
TEST(LibraryLoad, HostNeedsALibrary) {
  EXPECT_THROW(Host(nullptr), Error);
}

} // namespace
} // namespace hostkit
