// Start-up, shut-down and dispatch, driven through the host kit on the built library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hostkit/Host.h"
#include "interface/HostInterface.h"
#include "tests/host/EffectTestSupport.h"

namespace {

using effect_test::callNames;
using effect_test::callsNamed;
using effect_test::effectLibrary;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Drives the effect through start-up, shut-down and dispatch, then compares the result codes, both
// records and the host's call log with exact expectations. Each test builds its own host around
// the shared library, sends one command or a start-up followed by a second command, and then reads
// what the host recorded. Host faults injected at construction steer start-up into its failure
// paths: some end it with an error code, while a missing suite leaves it successful with a
// message. Tests that look at a later command clear the log after start-up, so the remaining
// entries belong to that command alone.
constexpr char kStartUpFailed[] = "RGBCurves could not be initialized.";
constexpr char kAcquireFailed[] = "Not able to acquire HXFX Suite.";
constexpr char kPixelFormatSuite[] = "PF Pixel Format Suite";

// The comparison is of whole vectors, so the order counts as well as the content. The eight
// entries match the eight AddPixelFormat calls expected in the log.
const std::vector<PixelFormatCode> kExpectedFormats = {
    kPixelFormatBGRA_Float, kPixelFormatVUYA601_Float, kPixelFormatVUYA709_8,
    kPixelFormatBGRA_16,    kPixelFormatVUYA601_16,    kPixelFormatBGRA_8,
    kPixelFormatVUYA601_8,  kPixelFormatVUYA709_Float};

TEST(StartUp, RegistersStringsKeepsGlobalDataAndReportsItself) {
  hostkit::Host host(effectLibrary());
  ASSERT_EQ(host.startUp(), 0);

  const HostOutput &output = host.output();
  // Compared for equality rather than by mask, so this also proves that 0x100, the bit the failure
  // tests expect, is not set.
  EXPECT_EQ(output.flags, 0x8040u);
  EXPECT_EQ(output.flags2, 0x100u);
  EXPECT_EQ(output.version, 524290u);
  EXPECT_STREQ(output.message, "");
  ASSERT_NE(output.globalData, nullptr);
  // The handle must also reach the input record, because that is where later commands find it.
  EXPECT_EQ(host.input().globalData, output.globalData);
  EXPECT_EQ(host.pixelFormats(), kExpectedFormats);
  // The string table and the global data handle stay open after start-up and are given back at
  // shut-down. The suite is different: it is held only while the formats are registered.
  EXPECT_EQ(host.openStringTableCount(), 1);
  EXPECT_EQ(host.openHandleCount(), 1);
  EXPECT_EQ(host.heldSuiteCount(), 0);

  const std::vector<hostkit::HostCall> &calls = host.calls();
  // ElementsAre fixes both order and number: the formats are cleared before the first is added,
  // and the suite is released only after the last.
  EXPECT_THAT(callNames(calls),
              ElementsAre("RegisterStrings", "AllocateHandle", "AcquireSuite", "ClearPixelFormats",
                          "AddPixelFormat", "AddPixelFormat", "AddPixelFormat", "AddPixelFormat",
                          "AddPixelFormat", "AddPixelFormat", "AddPixelFormat", "AddPixelFormat",
                          "ReleaseSuite"));
  EXPECT_THAT(calls[0].arguments, ElementsAre(4321, 156)); // key, entries with the closing one
  EXPECT_EQ(calls[0].text, "FX");
  EXPECT_THAT(calls[1].arguments, ElementsAre(8));
  EXPECT_EQ(calls[2].text, kPixelFormatSuite);
  EXPECT_THAT(calls[2].arguments, ElementsAre(1));
  EXPECT_EQ(calls.back().text, kPixelFormatSuite);
  EXPECT_THAT(calls.back().arguments, ElementsAre(1));
}

// Start-up failures: the code, the flag and message, the string handle given back, and
// nothing else reported.
struct StartUpFailure {
  const char *label;
  hostkit::HostFaults faults;
  int32_t expectedResult;
  // Names of all calls in the order they must appear, so an extra or missing clean-up call fails
  // the case too.
  std::vector<std::string> expectedCalls;
};

// Test names show the case's label rather than its bytes.
void PrintTo(const StartUpFailure &c, std::ostream *os) {
  *os << c.label;
}

// The code passed in is expected back from start-up unchanged: 7 here means a result of 7.
hostkit::HostFaults registerStringsReturns(int32_t code) {
  hostkit::HostFaults faults;
  faults.registerStringsResult = code;
  return faults;
}

// A null handle carries no code of its own, so the effect answers with a fixed one, 4 in the table
// below.
hostkit::HostFaults noHandle() {
  hostkit::HostFaults faults;
  faults.allocateHandleFails = true;
  return faults;
}

class StartUpFailures : public ::testing::TestWithParam<StartUpFailure> {};

TEST_P(StartUpFailures, ReportFailureAndReleaseStrings) {
  const StartUpFailure &failure = GetParam();
  hostkit::Host host(effectLibrary(), failure.faults);
  EXPECT_EQ(host.startUp(), failure.expectedResult);

  const HostOutput &output = host.output();
  // Exactly 0x100: a failed start-up must not also report the 0x8040 of a successful one.
  EXPECT_EQ(output.flags, 0x100u);
  EXPECT_EQ(output.flags2, 0u);
  EXPECT_EQ(output.version, 0u);
  EXPECT_STREQ(output.message, kStartUpFailed);
  EXPECT_EQ(output.globalData, nullptr);
  EXPECT_EQ(host.input().globalData, nullptr);
  EXPECT_TRUE(host.pixelFormats().empty());
  EXPECT_EQ(host.openStringTableCount(), 0);
  EXPECT_EQ(host.openHandleCount(), 0);
  EXPECT_THAT(callNames(host.calls()), ElementsAreArray(failure.expectedCalls));

  // One release is expected even when RegisterStrings itself returned 7, so the handle is given
  // back whatever the code was. The size is asserted first because the next line indexes the
  // result.
  const auto released = callsNamed(host.calls(), "ReleaseStrings");
  ASSERT_EQ(released.size(), 1u);
  EXPECT_THAT(released[0].arguments, ElementsAre(1)); // the handle RegisterStrings gave
  // This failure text arrives through CopyText, whereas the missing-suite message below arrives
  // through WriteMessage.
  const auto copied = callsNamed(host.calls(), "CopyText");
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_THAT(copied[0].arguments, ElementsAre(kHostMessageCapacity));
}

// With RegisterStrings returning 7, AllocateHandle is never reached. With a null handle the
// strings are already registered, so AllocateHandle appears in the log before the release.
INSTANTIATE_TEST_SUITE_P(
    Host, StartUpFailures,
    ::testing::Values(StartUpFailure{"RegisterStringsReturns7",
                                     registerStringsReturns(7),
                                     7,
                                     {"RegisterStrings", "ReleaseStrings", "CopyText"}},
                      StartUpFailure{
                          "AllocateHandleGivesNull",
                          noHandle(),
                          4,
                          {"RegisterStrings", "AllocateHandle", "ReleaseStrings", "CopyText"}}),
    [](const ::testing::TestParamInfo<StartUpFailure> &info) { return info.param.label; });

// Without the pixel-format suite the start-up counts as successful, but says so and
// registers no format.
struct MissingSuite {
  const char *label;
  hostkit::HostFaults faults;
  std::vector<std::string> expectedCalls;
};

// Test names show the case's label rather than its bytes.
void PrintTo(const MissingSuite &c, std::ostream *os) {
  *os << c.label;
}

// The host offers no suite services at all, so not even an AcquireSuite call can be logged.
hostkit::HostFaults noSuiteServices() {
  hostkit::HostFaults faults;
  faults.noSuiteServices = true;
  return faults;
}

// The services exist but lack this one suite, so the log shows an AcquireSuite attempt before the
// message.
hostkit::HostFaults withoutPixelFormatSuite() {
  hostkit::HostFaults faults;
  faults.missingSuites.insert(kPixelFormatSuite);
  return faults;
}

class StartUpWithoutSuite : public ::testing::TestWithParam<MissingSuite> {};

TEST_P(StartUpWithoutSuite, SucceedsWithMessageAndNoFormats) {
  hostkit::Host host(effectLibrary(), GetParam().faults);
  EXPECT_EQ(host.startUp(), 0);

  const HostOutput &output = host.output();
  // The failure bit is added to the usual flags instead of replacing them: 0x8040 | 0x100 is
  // 0x8140.
  EXPECT_EQ(output.flags, 0x8040u | 0x100u);
  EXPECT_EQ(output.flags2, 0x100u);
  EXPECT_EQ(output.version, 524290u);
  EXPECT_STREQ(output.message, kAcquireFailed);
  EXPECT_NE(output.globalData, nullptr);
  EXPECT_TRUE(host.pixelFormats().empty());
  EXPECT_EQ(host.heldSuiteCount(), 0);
  EXPECT_THAT(callNames(host.calls()), ElementsAreArray(GetParam().expectedCalls));
  const auto written = callsNamed(host.calls(), "WriteMessage");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_THAT(written[0].arguments, ElementsAre(kHostMessageCapacity));
}

// Neither list contains ReleaseSuite, because a suite that was not acquired must not be released.
INSTANTIATE_TEST_SUITE_P(
    Host, StartUpWithoutSuite,
    ::testing::Values(MissingSuite{"NoSuiteServices",
                                   noSuiteServices(),
                                   {"RegisterStrings", "AllocateHandle", "WriteMessage"}},
                      MissingSuite{
                          "NoPixelFormatSuite",
                          withoutPixelFormatSuite(),
                          {"RegisterStrings", "AllocateHandle", "AcquireSuite", "WriteMessage"}}),
    [](const ::testing::TestParamInfo<MissingSuite> &info) { return info.param.label; });

TEST(ShutDown, ReleasesStringsAndGlobalData) {
  hostkit::Host host(effectLibrary());
  ASSERT_EQ(host.startUp(), 0);
  // Drops the start-up calls, so that calls[0] below is the first call made by shut-down.
  host.clearCalls();

  EXPECT_EQ(host.shutDown(), 0);
  EXPECT_EQ(host.output().globalData, nullptr);
  EXPECT_EQ(host.input().globalData, nullptr);
  EXPECT_EQ(host.openStringTableCount(), 0);
  EXPECT_EQ(host.openHandleCount(), 0);
  const std::vector<hostkit::HostCall> &calls = host.calls();
  EXPECT_THAT(callNames(calls), ElementsAre("ReleaseStrings", "DisposeHandle"));
  EXPECT_THAT(calls[0].arguments, ElementsAre(1)); // the registered table's handle
  EXPECT_THAT(calls[1].arguments, ElementsAre(1)); // the handle start-up allocated
}

TEST(ShutDown, WithoutGlobalDataDoesNothing) {
  hostkit::Host host(effectLibrary());
  // Sent without a start-up, so there is no global data handle and nothing to release; the command
  // still answers 0.
  EXPECT_EQ(host.sendCommand(kEffectCommandShutDown), 0);
  EXPECT_TRUE(host.calls().empty());
  EXPECT_EQ(host.output().globalData, nullptr);
}

// Commands without a handler answer 0 and touch neither the host nor its records.
class UnhandledCommands : public ::testing::TestWithParam<int32_t> {};

TEST_P(UnhandledCommands, AnswerZeroAndChangeNothing) {
  hostkit::Host host(effectLibrary());
  ASSERT_EQ(host.startUp(), 0);
  // Taken before the command so that both records can be compared with it afterwards.
  const HostHandle globalData = host.output().globalData;
  host.clearCalls();

  EXPECT_EQ(host.sendCommand(GetParam()), 0);
  EXPECT_TRUE(host.calls().empty());
  // The host clears its output before each command, all but the global data handle.
  const HostOutput &output = host.output();
  EXPECT_EQ(output.version, 0u);
  EXPECT_EQ(output.globalData, globalData);
  EXPECT_EQ(output.parameterCount, 0);
  EXPECT_EQ(output.flags, 0u);
  EXPECT_EQ(output.flags2, 0u);
  // memcmp covers the whole field, so bytes written behind a leading terminator are caught, which
  // a string comparison would miss.
  const char noMessage[kHostMessageCapacity] = {};
  EXPECT_EQ(std::memcmp(output.message, noMessage, sizeof noMessage), 0);
  EXPECT_EQ(host.input().globalData, globalData);
}

// From 0 to 13 only 1, 3, 4 and 11 are left out. The negatives -3 and -11 and the two 32-bit
// limits check that sign and size do not lead to a handler by mistake.
INSTANTIATE_TEST_SUITE_P(Host, UnhandledCommands,
                         ::testing::Values(0, -1, 2, 5, 6, 7, 8, 9, 10, 12, 13, 1000, INT32_MAX,
                                           INT32_MIN, -3, -11));

} // namespace
