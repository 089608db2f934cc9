// The checked suite calls on their own, against a minimal host whose suite services can be
// present or absent and whose AcquireSuite can give a table or none.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "host/SuiteWrappers.h"
#include "interface/HostInterface.h"

namespace {

// Calls the acquire and release wrappers directly and checks that both report failure alike:
// result 516, the error bit and a message. The fake's static members set what the host answers and
// record the calls it received. Each case sets the answers, zeroes the counters, builds fresh
// records and calls one of the two wrappers.
struct FakeHost {
  static inline bool giveTable = true;
  static inline int32_t hostResult = 0;
  static inline int acquireCalls = 0;
  static inline int releaseCalls = 0;
  static inline std::string lastSuite;

  static int32_t acquire(const char *name, int32_t, const void **table) {
    ++acquireCalls;
    lastSuite = name;
    // Only the address matters: it is non-null although the value it points to is 0.
    static const int suiteTable = 0;
    // When no table is given, the caller's pointer is left as it was.
    if (giveTable)
      *table = &suiteTable;
    return hostResult;
  }
  static int32_t release(const char *name, int32_t) {
    ++releaseCalls;
    lastSuite = name;
    return hostResult;
  }
  static void writeMessage(char *field, size_t capacity, const char *text) {
    std::snprintf(field, capacity, "%s", text);
  }
};

struct WrapperCase {
  const char *label;
  bool suiteServices;
  bool giveTable;
  int32_t hostResult;
  // Null selects the wrapper's own default text; anything else must appear in the output
  // unchanged.
  const char *message; // passed to the wrapper
  bool acquire;        // which wrapper
  int32_t expectedResult;
  const char *expectedMessage; // "" when none is written
};

// Test names show the case's label rather than its bytes.
void PrintTo(const WrapperCase &c, std::ostream *os) {
  *os << c.label;
}

class SuiteWrappers : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(SuiteWrappers, ReportFailuresUniformly) {
  const WrapperCase &c = GetParam();
  FakeHost::giveTable = c.giveTable;
  FakeHost::hostResult = c.hostResult;
  FakeHost::acquireCalls = 0;
  FakeHost::releaseCalls = 0;

  // All callbacks but WriteMessage stay null, so it is the only one a wrapper can call here.
  HostCallbacks callbacks{};
  callbacks.WriteMessage = &FakeHost::writeMessage;
  const HostSuiteServices services{&FakeHost::acquire, &FakeHost::release};
  HostInput input{};
  input.callbacks = &callbacks;
  input.suites = c.suiteServices ? &services : nullptr;
  HostOutput output{};
  // Starts with flags set to show that a failure adds its bit and keeps the rest: 0x8040 becomes
  // 0x8140.
  output.flags = 0x8040;

  int32_t result = 0;
  if (c.acquire) {
    const void *table = nullptr;
    result = HXFilter::AcquireSuiteChecked(&input, &output, "PF Group Param Suite", 1, c.message,
                                           &table);
    // A table is handed out exactly when the result is 0, so callers can rely on either one.
    EXPECT_EQ(table != nullptr, result == 0);
    // Without suite services there is nothing to call, so the count must stay 0.
    EXPECT_EQ(FakeHost::acquireCalls, c.suiteServices ? 1 : 0);
  } else {
    result = HXFilter::ReleaseSuiteChecked(&input, &output, "PF Group Param Suite", 1, c.message);
    EXPECT_EQ(FakeHost::releaseCalls, c.suiteServices ? 1 : 0);
  }
  EXPECT_EQ(result, c.expectedResult);
  const bool failed = c.expectedResult != 0;
  EXPECT_EQ(output.flags, failed ? 0x8140u : 0x8040u);
  EXPECT_STREQ(output.message, c.expectedMessage);
  // lastSuite is not reset between cases, so it is meaningful only if this case reached the host.
  if (c.suiteServices) {
    EXPECT_EQ(FakeHost::lastSuite, "PF Group Param Suite");
  }
}

// The host's own code never decides the outcome: 5 with a table and 7 on release both give 0,
// while a host result of 0 without a table gives 516.
INSTANTIATE_TEST_SUITE_P(
    Effect, SuiteWrappers,
    ::testing::Values(
        WrapperCase{"AcquireGivesTable", true, true, 0, nullptr, true, 0, ""},
        // Only the table counts: the host's result is not looked at.
        WrapperCase{"AcquireTableDespiteHostCode", true, true, 5, nullptr, true, 0, ""},
        WrapperCase{"AcquireNoTable", true, false, 0, nullptr, true, 516,
                    "Not able to acquire HXFX Suite."},
        WrapperCase{"AcquireNoServices", false, true, 0, nullptr, true, 516,
                    "Not able to acquire HXFX Suite."},
        WrapperCase{"AcquireOwnMessage", false, true, 0, "Own text.", true, 516, "Own text."},
        WrapperCase{"Release", true, true, 0, nullptr, false, 0, ""},
        WrapperCase{"ReleaseHostCodeIgnored", true, true, 7, nullptr, false, 0, ""},
        WrapperCase{"ReleaseNoServices", false, true, 0, nullptr, false, 516,
                    "Not able to release HXFX Suite."},
        WrapperCase{"ReleaseOwnMessage", false, true, 0, "Own text.", false, 516, "Own text."}),
    [](const ::testing::TestParamInfo<WrapperCase> &info) { return info.param.label; });

} // namespace
