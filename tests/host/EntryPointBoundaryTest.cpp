// What EffectMain does with calls the protocol does not foresee: host callbacks that throw, and
// missing records. A bare host made of counters stands in, since a well-behaved host never
// throws; the library is loaded as any host would load it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "interface/HostInterface.h"

namespace {

// Loads the effect with dlopen and calls its entry point directly, using a host whose callbacks
// throw on request or whose records are missing. The callbacks are plain function pointers without
// an object, so the name of the one that throws and the release counters are static and shared by
// all tests. The fixture wires these callbacks into fresh records and zeroes the counters before
// each test. A throwing test names its callback, sends one command, checks the error code and the
// releases, and then clears the name again.
struct ThrowingHost {
  static inline const char *throwIn = ""; // the callback that throws
  static inline int releasedStrings = 0;
  static inline int releasedSuites = 0;
  static inline void *handleBlock = nullptr; // the 8-byte global data block
  // A handle points to a pointer to the data, so &block leads to block, which leads to the eight
  // bytes of handleBlock.
  static inline void *block = &handleBlock;

  // Compares text, not addresses, since equal literals need not share one address.
  static void maybeThrow(const char *name) {
    if (std::string(throwIn) == name)
      throw std::runtime_error(name);
  }
  // Throws before the slot is written, so the effect has no string handle to give back and zero
  // releases are expected.
  static int32_t registerStrings(void **slot, int32_t) {
    maybeThrow("RegisterStrings");
    *slot = &releasedStrings; // any non-null handle
    return 0;
  }
  static const char *lookupString(void *, int32_t, int32_t, int32_t) {
    maybeThrow("LookupString");
    return "Name";
  }
  static void releaseStrings(void **) { ++releasedStrings; }
  static int32_t addParameter(void *, int32_t, const ParamRecord *) {
    maybeThrow("AddParameter");
    return 0;
  }
  // By this point the strings are registered, so a throw here must lead to one string release.
  static HostHandle allocateHandle(uint64_t) {
    maybeThrow("AllocateHandle");
    return &block;
  }
  static void disposeHandle(HostHandle) {}
  static void copyText(char *field, size_t capacity, const char *text) {
    std::snprintf(field, capacity, "%s", text);
  }
  static int32_t acquireSuite(const char *, int32_t, const void **table) {
    // Static, so the table stays valid after this function returns and the effect calls through
    // it.
    static const PixelFormatSuite pixelFormats = {
        [](void *) -> int32_t {
          maybeThrow("ClearPixelFormats");
          return 0;
        },
        [](void *, PixelFormatCode) -> int32_t { return 0; },
        [](const ImageBuffer *, PixelFormatCode *) -> int32_t { return 0; }};
    static const GroupParamSuite groups = {[](void *, int32_t, int32_t) -> int32_t { return 0; }};
    // Both suites are asked for by name; the test knows which command asks for which.
    *table = std::string(throwIn) == "ClearPixelFormats" ? static_cast<const void *>(&pixelFormats)
                                                         : static_cast<const void *>(&groups);
    return 0;
  }
  static int32_t releaseSuite(const char *, int32_t) {
    ++releasedSuites;
    return 0;
  }
};

class EntryPointBoundary : public ::testing::Test {
protected:
  void SetUp() override {
    // RTLD_NOW resolves every function at load, so a missing one fails here and not in the middle
    // of a test. RTLD_LOCAL keeps the library's symbols out of the global scope.
    library_ = dlopen(RGBCURVES_EFFECT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    effectMain_ = reinterpret_cast<EffectMainFunction>(dlsym(library_, "EffectMain"));
    ASSERT_NE(effectMain_, nullptr);
    // The initialiser goes by position: the seventh callback is left null, and copyText serves
    // both of the last two.
    callbacks_ = HostCallbacks{&ThrowingHost::registerStrings,
                               &ThrowingHost::lookupString,
                               &ThrowingHost::releaseStrings,
                               &ThrowingHost::addParameter,
                               &ThrowingHost::allocateHandle,
                               &ThrowingHost::disposeHandle,
                               nullptr,
                               &ThrowingHost::copyText,
                               &ThrowingHost::copyText};
    suites_ = HostSuiteServices{&ThrowingHost::acquireSuite, &ThrowingHost::releaseSuite};
    input_.callbacks = &callbacks_;
    input_.suites = &suites_;
    // Static counters outlive the fixture, so without this reset one case would see the releases
    // of the one before.
    ThrowingHost::releasedStrings = 0;
    ThrowingHost::releasedSuites = 0;
  }
  void TearDown() override {
    // TearDown runs even when an assertion stopped SetUp, so the library may not have been loaded.
    if (library_ != nullptr)
      dlclose(library_);
  }

  int32_t send(int32_t command) {
    return effectMain_(command, &input_, &output_, nullptr, nullptr);
  }

  void *library_ = nullptr;
  EffectMainFunction effectMain_ = nullptr;
  HostCallbacks callbacks_{};
  HostSuiteServices suites_{};
  HostInput input_{};
  HostOutput output_{};
};

struct ThrowCase {
  const char *callback;
  int32_t command;
  int expectedStringReleases; // what the scope guards gave back on the way out
  int expectedSuiteReleases;
};

void PrintTo(const ThrowCase &c, std::ostream *os) {
  *os << c.callback;
}

class ThrowingCallbacks : public EntryPointBoundary,
                          public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingCallbacks, StopAtTheEntryPointAndReleaseWhatWasTaken) {
  const ThrowCase &c = GetParam();
  ThrowingHost::throwIn = c.callback;
  // Start-up is not sent in these cases, so the handle it would have left is put in by hand.
  if (c.command == kEffectCommandDefineParameters)
    input_.globalData = &ThrowingHost::block; // as after start-up

  int32_t result = 0;
  // The assignment sits inside the macro so that the code is kept for the next check. If an
  // exception escaped, result would stay 0 and that check would fail as well.
  EXPECT_NO_THROW(result = send(c.command));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(output_.flags & kHostOutputFlagError, uint32_t{kHostOutputFlagError});
  EXPECT_EQ(ThrowingHost::releasedStrings, c.expectedStringReleases);
  EXPECT_EQ(ThrowingHost::releasedSuites, c.expectedSuiteReleases);
  // Reset because the name is static and would make a callback throw in a later test. The checks
  // above do not return early, so this line is reached even when they fail.
  ThrowingHost::throwIn = "";
}

// The counts follow how far each command got. AllocateHandle throws with strings registered but no
// suite held, giving 1 and 0; ClearPixelFormats throws while the suite is held, giving 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Effect, ThrowingCallbacks,
    ::testing::Values(ThrowCase{"RegisterStrings", kEffectCommandStartUp, 0, 0},
                      ThrowCase{"AllocateHandle", kEffectCommandStartUp, 1, 0},
                      ThrowCase{"ClearPixelFormats", kEffectCommandStartUp, 0, 1},
                      ThrowCase{"LookupString", kEffectCommandDefineParameters, 0, 1},
                      ThrowCase{"AddParameter", kEffectCommandDefineParameters, 0, 1}),
    [](const ::testing::TestParamInfo<ThrowCase> &info) { return info.param.callback; });

// Without the host's records nothing can be done or reported; commands without a handler
// still answer 0.
TEST_F(EntryPointBoundary, MissingRecords) {
  for (int32_t command : {kEffectCommandStartUp, kEffectCommandShutDown,
                          kEffectCommandDefineParameters, kEffectCommandRenderFrame}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(effectMain_(command, nullptr, &output_, nullptr, nullptr), -2);
    EXPECT_EQ(effectMain_(command, &input_, nullptr, nullptr, nullptr), -2);
    // An input record that is present but has null callbacks counts as missing too, and gives the
    // same -2.
    HostInput noCallbacks{};
    EXPECT_EQ(effectMain_(command, &noCallbacks, &output_, nullptr, nullptr), -2);
  }
  // Command 7 has no handler, so it answers 0 even with every pointer null: the records are
  // required only by commands that use them.
  EXPECT_EQ(effectMain_(7, nullptr, nullptr, nullptr, nullptr), 0);
}

} // namespace
