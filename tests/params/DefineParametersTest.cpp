// The DefineParameters command, driven through the host kit on the built library: what the
// host receives, record by record, and how host failures stop the sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "hostkit/Host.h"
#include "interface/HostInterface.h"
#include "tests/host/EffectTestSupport.h"
#include "tests/params/ExpectedParameters.h"

namespace {

using effect_test::callsNamed;
using effect_test::effectLibrary;
using expected_parameters::Parameter;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The same spelling serves two uses: the call-order test expects it as the text of the first and
// last calls, and groupSuiteMissing() withholds the suite by this name.
constexpr char kGroupSuite[] = "PF Group Param Suite";

// The list is built on first use and kept for the whole run, so the references and loop variables
// the tests take from it stay valid.
const std::vector<Parameter> &expectedParameters() {
  static const std::vector<Parameter> parameters = expected_parameters::all();
  return parameters;
}

// A started host; the start-up's own calls are forgotten.
struct StartedHost {
  // The faults go in at construction, so they are already set during start-up. A constructor
  // cannot use ASSERT_EQ, which returns from the function on failure, so a failed start-up is
  // recorded here and the test body still runs.
  explicit StartedHost(hostkit::HostFaults faults = {}) : host(effectLibrary(), faults) {
    EXPECT_EQ(host.startUp(), 0);
    // Without this, calls().front() and the call counts in the tests would include what start-up
    // did.
    host.clearCalls();
  }
  hostkit::Host host;
};

// Checks every field of a record against the expected parameter, then clears the checked
// fields: what is left must be zero bytes, so nothing of an earlier definition shows through.
void expectRecord(const Parameter &p, ParamRecord record) {
  SCOPED_TRACE(p.symbol);
  EXPECT_EQ(record.identifier, p.identifier);
  EXPECT_EQ(record.flags, p.flags);
  EXPECT_EQ(record.type, p.type);
  EXPECT_EQ(record.uiFlags, p.uiFlags);
  EXPECT_STREQ(record.name, p.name.c_str());
  record.identifier = 0;
  record.flags = 0;
  record.type = 0;
  record.uiFlags = 0;
  // Only the characters before the terminator are cleared. Stale bytes after it, left by a longer
  // earlier name, survive to the comparison at the end and fail it.
  std::memset(record.name, 0, std::strlen(record.name));

  switch (p.type) {
  case kParamTypePopup: {
    PopupParam &popup = record.u.popup;
    EXPECT_EQ(popup.value, 1);
    EXPECT_EQ(popup.defaultChoice, 1);
    // For a popup the expected table's maximum is the number of choices.
    EXPECT_EQ(popup.choiceCount, static_cast<int16_t>(p.maximum));
    popup.value = popup.defaultChoice = popup.choiceCount = 0;
    popup.choices = nullptr; // the host's own copy of the text, compared elsewhere
    break;
  }
  case kParamTypeCheckbox: {
    CheckboxParam &checkbox = record.u.checkbox;
    EXPECT_EQ(checkbox.value, 0);
    EXPECT_EQ(checkbox.defaultValue, 0);
    checkbox.value = 0;
    // The pointer is the host's, so it has no expected value; DeclaresEveryParameterAsListed
    // compares the label's text through ParameterInfo instead.
    checkbox.label = nullptr;
    break;
  }
  case kParamTypeFloatSlider: {
    FloatSliderParam &slider = record.u.slider;
    // The two flag fields are 1 for this one slider and 0 for every other; step and scale are the
    // same for them all.
    const bool percent = p.symbol == "SPLIT_VIEW_PERCENT";
    EXPECT_EQ(slider.value, p.defaultValue);
    // The casts bring the expected numbers to float precision first: a decimal such as 0.05 held
    // as a double does not equal its own float rounding.
    EXPECT_EQ(slider.defaultValue, static_cast<float>(p.defaultValue));
    EXPECT_EQ(slider.validMin, static_cast<float>(p.minimum));
    EXPECT_EQ(slider.validMax, static_cast<float>(p.maximum));
    EXPECT_EQ(slider.sliderMin, static_cast<float>(p.minimum));
    EXPECT_EQ(slider.sliderMax, static_cast<float>(p.maximum));
    EXPECT_EQ(slider.precision, p.precision);
    EXPECT_EQ(slider.displayFlags, percent ? 1 : 0);
    EXPECT_EQ(slider.sliderFlags, percent ? 1u : 0u);
    EXPECT_EQ(slider.step, 0.05f);
    EXPECT_EQ(slider.scale, 1.0f);
    slider.value = 0;
    slider.defaultValue = slider.validMin = slider.validMax = 0;
    slider.sliderMin = slider.sliderMax = slider.step = slider.scale = 0;
    slider.precision = 0;
    slider.displayFlags = 0;
    slider.sliderFlags = 0;
    break;
  }
  // Other types, group starts and ends among them, get no clearing here, so anything set in their
  // union fails the comparison below.
  default:
    break;
  }
  // The record came in by value, so the clearing above touched only this copy. The comparison
  // spans the whole struct, so a newly filled field fails here until it is checked and cleared
  // above.
  const std::array<unsigned char, sizeof(ParamRecord)> zero{};
  EXPECT_EQ(std::memcmp(&record, zero.data(), zero.size()), 0) << "a field left set";
}

TEST(DefineParameters, DeclaresEveryParameterAsListed) {
  StartedHost started;
  hostkit::Host &host = started.host;
  ASSERT_EQ(host.defineParameters(), 0);
  // The reported count is one more than the 169 parameters that are added and listed below.
  EXPECT_EQ(host.output().parameterCount, 170);
  EXPECT_EQ(host.output().flags, 0u);

  const std::vector<Parameter> &expected = expectedParameters();
  ASSERT_EQ(expected.size(), 169u);
  // Both sizes must match before the loop, which uses one index for the two lists.
  ASSERT_EQ(host.parameters().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Parameter &p = expected[i];
    const hostkit::ParameterInfo &info = host.parameters()[i];
    SCOPED_TRACE(p.symbol);
    EXPECT_EQ(info.index, p.index);
    EXPECT_EQ(info.identifier, p.identifier);
    EXPECT_EQ(info.symbol, p.symbol);
    EXPECT_EQ(info.type, p.type);
    EXPECT_EQ(info.name, p.name);
    EXPECT_EQ(info.groupPath, p.groupPath);
    EXPECT_EQ(info.groupNumber, p.groupNumber);
    // The expected text means choices for a popup and a label for a checkbox, so each type is
    // compared with its own field.
    if (p.type == kParamTypePopup) {
      EXPECT_EQ(info.choicesText, p.text);
    }
    if (p.type == kParamTypeCheckbox) {
      EXPECT_EQ(info.label, p.text);
    }
    if (info.hasValue()) {
      EXPECT_EQ(info.minimum, p.minimum);
      EXPECT_EQ(info.maximum, p.maximum);
      EXPECT_EQ(info.defaultValue, p.defaultValue);
      // Straight after definition, the host's current value must already be the default.
      EXPECT_EQ(host.value(p.index), p.defaultValue);
    }
    expectRecord(p, info.record);
  }
}

TEST(DefineParameters, CallsTheHostInOrder) {
  StartedHost started;
  hostkit::Host &host = started.host;
  ASSERT_EQ(host.defineParameters(), 0);
  const std::vector<hostkit::HostCall> &calls = host.calls();
  // Calling front() or back() on an empty vector is undefined, so the test stops here if nothing
  // was recorded.
  ASSERT_FALSE(calls.empty());

  // The group suite is taken first and given back last.
  EXPECT_EQ(calls.front().name, "AcquireSuite");
  EXPECT_EQ(calls.front().text, kGroupSuite);
  EXPECT_EQ(calls.back().name, "ReleaseSuite");
  EXPECT_EQ(calls.back().text, kGroupSuite);
  EXPECT_EQ(host.heldSuiteCount(), 0);

  // One AddParameter per parameter, each appending; a group number right after its start.
  std::vector<int64_t> identifiers;
  std::vector<int64_t> groupNumbers;
  std::vector<int64_t> numberedIdentifiers;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "AddParameter") {
      EXPECT_EQ(calls[i].arguments.at(0), -1);
      identifiers.push_back(calls[i].arguments.at(1));
    }
    if (calls[i].name == "SetGroupNumber") {
      // The check on the preceding call reads index i - 1, which needs i to be at least 1.
      ASSERT_GT(i, 0u);
      ASSERT_EQ(calls[i - 1].name, "AddParameter");
      EXPECT_EQ(calls[i - 1].arguments.at(2), kParamTypeGroupStart);
      EXPECT_EQ(calls[i].arguments.at(0), -1);
      numberedIdentifiers.push_back(calls[i - 1].arguments.at(1));
      groupNumbers.push_back(calls[i].arguments.at(1));
    }
  }
  std::vector<int64_t> expectedIdentifiers;
  for (const Parameter &p : expectedParameters())
    expectedIdentifiers.push_back(p.identifier);
  EXPECT_EQ(identifiers, expectedIdentifiers);
  EXPECT_THAT(groupNumbers, ElementsAre(10, 20, 16, 17, 18, 19));
  // This list runs parallel to the one above: group number 10 belongs to identifier 5, 20 to 136,
  // 16 to 137. Identifiers are not positions in the sequence: 137 is the 138th parameter added, as
  // the ThirdGroupCall case shows.
  EXPECT_THAT(numberedIdentifiers, ElementsAre(5, 136, 137, 140, 149, 157));

  // The blank label is looked up once, first; then each parameter's name (unless blank; group
  // ends have none) and its choices or label.
  std::vector<int64_t> expectedLookups = {151};
  std::size_t expectedNames = 0;
  for (const Parameter &p : expectedParameters()) {
    // An id of -1 means there is no string, and 151 is the blank label already at the head of the
    // list, so neither adds a lookup.
    if (p.nameId != -1 && p.nameId != 151)
      expectedLookups.push_back(p.nameId);
    if (p.textId != -1)
      expectedLookups.push_back(p.textId);
    // Parameters with a blank name count too: they cause no lookup of their own, but their name is
    // still copied.
    if (p.type != kParamTypeGroupEnd)
      ++expectedNames;
  }
  std::vector<int64_t> lookups;
  for (const hostkit::HostCall &call : callsNamed(calls, "LookupString")) {
    lookups.push_back(call.arguments.at(0));
    EXPECT_THAT(call.arguments, ElementsAre(call.arguments.at(0), 0, 0));
  }
  EXPECT_EQ(lookups, expectedLookups);

  // Names go through CopyText, bounded by the name field.
  const auto copies = callsNamed(calls, "CopyText");
  EXPECT_EQ(copies.size(), expectedNames);
  for (const hostkit::HostCall &call : copies)
    EXPECT_THAT(call.arguments, ElementsAre(kParamNameCapacity));
}

TEST(DefineParameters, LongestNameFillsTheField) {
  StartedHost started;
  ASSERT_EQ(started.host.defineParameters(), 0);
  const hostkit::ParameterInfo *longest = started.host.findParameter("MASTER_POINT16_X");
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(std::string(longest->record.name), "Point 16 X Master Channel Curve");
  // The name has 31 characters, which with the terminator fills the capacity of 32; one more
  // character would not fit.
  EXPECT_EQ(std::strlen(longest->record.name), std::size_t{kParamNameCapacity - 1});
}

// A failing host call stops the sequence at once and its code comes back; the count is not
// written, and the group suite is still given back.
struct HostFailure {
  // The label also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char *label;
  // Failing calls are numbered from 1, and 0 means that kind of call does not fail. The expected
  // counts include the failing call itself.
  int failAddParameterCall;
  int failGroupCall;
  std::size_t expectedAddParameterCalls;
  std::size_t expectedGroupCalls;
};

// Test names show the case's label rather than its bytes.
void PrintTo(const HostFailure &c, std::ostream *os) {
  *os << c.label;
}

class DefineParametersFailures : public ::testing::TestWithParam<HostFailure> {};

TEST_P(DefineParametersFailures, StopAtTheFailingCall) {
  const HostFailure &failure = GetParam();
  hostkit::HostFaults faults;
  faults.failAddParameterCall = failure.failAddParameterCall;
  faults.failGroupCall = failure.failGroupCall;
  // An arbitrary code, unlike the effect's own 4 and 516, shows that the host's value is passed
  // through unchanged.
  faults.failureCode = 1234;
  StartedHost started(faults);
  hostkit::Host &host = started.host;

  EXPECT_EQ(host.defineParameters(), 1234);
  EXPECT_EQ(host.output().parameterCount, 0);
  EXPECT_EQ(host.output().flags, 0u);
  EXPECT_EQ(host.heldSuiteCount(), 0);

  const std::vector<hostkit::HostCall> &calls = host.calls();
  EXPECT_EQ(callsNamed(calls, "AddParameter").size(), failure.expectedAddParameterCalls);
  EXPECT_EQ(callsNamed(calls, "SetGroupNumber").size(), failure.expectedGroupCalls);
  // After the failing call the effect only gives the suite back.
  const std::string failingCall = failure.failGroupCall != 0 ? "SetGroupNumber" : "AddParameter";
  // The size of the list stands for "not found". The loop keeps the last match, because earlier
  // calls of the same name succeeded.
  std::size_t last = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == failingCall)
      last = i;
  ASSERT_LT(last, calls.size());
  std::vector<std::string> after;
  for (std::size_t i = last + 1; i < calls.size(); ++i)
    after.push_back(calls[i].name);
  EXPECT_THAT(after, ElementsAre("ReleaseSuite"));
}

// Group calls follow adds 5, 136, 138, 141, 150 and 158. So failing add 137 leaves 2 group calls
// made, while failing the second group call leaves 136 adds made. A parameter inserted or removed
// shifts the numbers of the cases after it.
INSTANTIATE_TEST_SUITE_P(
    Host, DefineParametersFailures,
    ::testing::Values(
        HostFailure{"FirstAddParameter", 1, 0, 1, 0}, HostFailure{"SecondAddParameter", 2, 0, 2, 0},
        HostFailure{"ChannelGroupStart", 5, 0, 5, 0}, // before its group call
        HostFailure{"FirstCurvePoint", 6, 0, 6, 1}, HostFailure{"ChannelGroupEnd", 134, 0, 134, 1},
        HostFailure{"ShowMask", 137, 0, 137, 2}, HostFailure{"Invert", 167, 0, 167, 6},
        HostFailure{"LastAddParameter", 169, 0, 169, 6}, HostFailure{"FirstGroupCall", 0, 1, 5, 1},
        HostFailure{"SecondGroupCall", 0, 2, 136, 2}, HostFailure{"ThirdGroupCall", 0, 3, 138, 3},
        HostFailure{"FourthGroupCall", 0, 4, 141, 4}, HostFailure{"FifthGroupCall", 0, 5, 150, 5},
        HostFailure{"SixthGroupCall", 0, 6, 158, 6}),
    [](const ::testing::TestParamInfo<HostFailure> &info) { return info.param.label; });

// Without the group suite nothing is declared.
struct SuiteAbsence {
  const char *label;
  hostkit::HostFaults faults;
};

// Test names show the case's label rather than its bytes.
void PrintTo(const SuiteAbsence &c, std::ostream *os) {
  *os << c.label;
}

hostkit::HostFaults groupSuiteMissing() {
  hostkit::HostFaults faults;
  faults.missingSuites.insert(kGroupSuite);
  return faults;
}

// Here no suite can be requested at all, whereas groupSuiteMissing() withholds just one; the
// effect must answer both in the same way.
hostkit::HostFaults suiteServicesMissing() {
  hostkit::HostFaults faults;
  faults.noSuiteServices = true;
  return faults;
}

class DefineParametersWithoutGroupSuite : public ::testing::TestWithParam<SuiteAbsence> {};

TEST_P(DefineParametersWithoutGroupSuite, Returns516AndDeclaresNothing) {
  StartedHost started(GetParam().faults);
  hostkit::Host &host = started.host;
  EXPECT_EQ(host.defineParameters(), 516);
  // Only this bit is tested, so other output flags may be set as well.
  EXPECT_EQ(host.output().flags & 0x100u, 0x100u);
  EXPECT_STREQ(host.output().message, "Not able to acquire HXFX Suite.");
  EXPECT_EQ(host.output().parameterCount, 0);
  EXPECT_TRUE(callsNamed(host.calls(), "AddParameter").empty());
  // No lookup, not even of the blank label, shows that the suite is acquired before any other
  // work. No release is expected either, since nothing was acquired.
  EXPECT_TRUE(callsNamed(host.calls(), "LookupString").empty());
  EXPECT_TRUE(callsNamed(host.calls(), "ReleaseSuite").empty());
}

INSTANTIATE_TEST_SUITE_P(Host, DefineParametersWithoutGroupSuite,
                         ::testing::Values(SuiteAbsence{"GroupSuiteMissing", groupSuiteMissing()},
                                           SuiteAbsence{"NoSuiteServices", suiteServicesMissing()}),
                         [](const ::testing::TestParamInfo<SuiteAbsence> &info) {
                           return info.param.label;
                         });

// Before start-up there is no string handle to look names up with.
TEST(DefineParameters, BeforeStartUpReturns4AndCallsNothing) {
  // The host is built directly because StartedHost would start it up. The empty call list means
  // that not even the group suite is requested, and the result is 4 rather than the 516 of a
  // missing suite.
  hostkit::Host host(effectLibrary());
  EXPECT_EQ(host.sendCommand(kEffectCommandDefineParameters), 4);
  EXPECT_TRUE(host.calls().empty());
}

} // namespace
