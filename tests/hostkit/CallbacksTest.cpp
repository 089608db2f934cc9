// The callbacks as the effect meets them: string lookups, text copies, misuse, and every
// failure the host can be told to produce.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "FakeEffectPaths.h"

namespace hostkit {
namespace {

using ::testing::ElementsAre;
using testing::fakeLibrary;

// Gathers copies of the logged calls with this name, in the order they were made, so a result
// stays usable after the host's log is cleared. It is empty when no such call was logged.
std::vector<HostCall> callsNamed(const Host &host, const std::string &name) {
  std::vector<HostCall> found;
  for (const HostCall &call : host.calls()) {
    if (call.name == name) {
      found.push_back(call);
    }
  }
  return found;
}

TEST(Callbacks, LookupGivesEachEntrysDefaultText) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  // Clearing the log after start-up leaves only the calls that the probe itself makes.
  host.clearCalls();
  ASSERT_EQ(host.sendCommand(testing::kFakeLookupProbe), 0);
  std::vector<HostCall> lookups = callsNamed(host, "LookupString");
  // Six ids from the probe's loop, then one lookup with a bogus handle.
  ASSERT_EQ(lookups.size(), 7u);
  // Order matters: the rows match lookupProbe call by call. The last row asks for id 1, which has
  // a text in the real table, so its empty answer can only come from the handle.
  const std::pair<int64_t, const char *> expected[] = {
      {0, "Fake effect^nNo rights reserved"}, // the text after the first '=', as it stands
      {14, "NoKeyAtAll"},                     // no '=': the whole text
      {15, "a=b"},                            // later '='s belong to the text
      {16, ""},                               // the closing entry is no text
      {999, ""},
      {-1, ""},
      {1, ""}, // a handle the host never gave out
  };
  for (size_t i = 0; i < lookups.size(); ++i) {
    // The log keeps the id and the two zeros passed after it, but not the string handle.
    EXPECT_THAT(lookups[i].arguments, ElementsAre(expected[i].first, 0, 0));
    EXPECT_EQ(lookups[i].text, expected[i].second);
  }
}

TEST(Callbacks, TextCopiesStayWithinTheCapacity) {
  Host host(fakeLibrary());
  const HostCallbacks *callbacks = host.input().callbacks;
  // Must be longer than kHostMessageCapacity, or the last case would not cut anything. It must
  // also outlive the table, which holds a pointer into it.
  const std::string longText(300, 'x');
  struct Case {
    size_t capacity;
    const char *text;
    std::string expected;
  };
  const Case cases[] = {
      {0, "hello", ""}, // nothing may be written, not even the terminator
      {1, "hello", ""},
      {4, "hello", "hel"},
      {6, "hello", "hello"},
      {32, "hello", "hello"},
      {8, nullptr, ""},
      {kHostMessageCapacity, longText.c_str(), std::string(kHostMessageCapacity - 1, 'x')},
  };
  // Both callbacks have the same signature and must follow the same rules, so one table serves for
  // both.
  for (auto copy : {callbacks->CopyText, callbacks->WriteMessage}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.capacity);
      // Eight guard bytes follow the permitted capacity. With capacity 0 the field is nothing but
      // guard bytes.
      std::vector<char> field(c.capacity + 8, '#');
      copy(field.data(), c.capacity, c.text);
      // With capacity 0 no terminator is written, so reading the field as a string would run past
      // its end.
      if (c.capacity > 0) {
        EXPECT_EQ(std::string(field.data()), c.expected);
      }
      // For capacity 4 and "hello", bytes 0 to 3 hold "hel" and its NUL, and bytes 4 to 11 must
      // still be '#'.
      for (size_t i = c.capacity; i < field.size(); ++i) {
        EXPECT_EQ(field[i], '#') << "written at " << i;
      }
    }
  }
}

TEST(Callbacks, MisuseIsAnsweredWithCodes) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  host.clearCalls();
  ASSERT_EQ(host.sendCommand(testing::kFakeMisuseProbe), 0);
  // Unknown suite, wrong version, release of a suite not held, no buffer, no slot; the
  // out table is cleared on a failed acquire.
  EXPECT_STREQ(host.output().message, "2 2 1 1 1 cleared");
  // The refused release is still logged, with 0 as its argument. A failed start-up, in the fault
  // tests below, logs 1 for a table the host does know.
  EXPECT_THAT(callsNamed(host, "ReleaseStrings")[0].arguments, ElementsAre(0));
  EXPECT_THAT(callsNamed(host, "DisposeHandle")[0].arguments, ElementsAre(0));
  // The table registered at start-up survives the release of a bogus handle.
  EXPECT_EQ(host.openStringTableCount(), 1);
  // The probe's one successful acquire is paired with a release, so nothing stays held.
  EXPECT_EQ(host.heldSuiteCount(), 0);

  // Calls that name the instance work outside a command too.
  const HostCallbacks *callbacks = host.input().callbacks;
  void *self = host.input().effectRef;
  // Index -1 means append, as the fake uses it, so the refusal here is due to the null record.
  EXPECT_EQ(callbacks->AddParameter(self, -1, nullptr), kHostKitBadArgument);
  ParamRecord record{};
  record.identifier = 1;
  record.type = kParamTypeCheckbox;
  EXPECT_EQ(callbacks->AddParameter(self, 5, &record), kHostKitBadArgument); // not the next
  // No parameters have been defined yet, so 1 is the next free index: 5 was refused for leaving a
  // gap, and the refusal used up no index.
  EXPECT_EQ(callbacks->AddParameter(self, 1, &record), 0);
  EXPECT_EQ(host.parameter(1).symbol, "VIEW_MODE");
  EXPECT_EQ(host.parameter(1).record.u.checkbox.label, nullptr); // a null text stays null
  EXPECT_EQ(callbacks->AllocateHandle(8), nullptr); // no command runs: no instance to own it
}

TEST(Callbacks, SymbolsComeFromIdentifiers) {
  // Each curve takes 32 identifiers, X before Y for its 16 points. Point n's X is first + 2 x (n -
  // 1): master starts at 6, so point 16 has X at 36 and Y at 37. Red follows at 38, green at 70,
  // and blue ends at 133. Identifiers without a symbol, zero and negative ones included, give
  // PARAM_ and the number.
  const std::pair<int, const char *> cases[] = {
      {1, "VIEW_MODE"},
      {4, "SPLIT_VIEW_PERCENT"},
      {6, "MASTER_POINT1_X"},
      {7, "MASTER_POINT1_Y"},
      {36, "MASTER_POINT16_X"},
      {37, "MASTER_POINT16_Y"},
      {38, "RED_POINT1_X"},
      {70, "GREEN_POINT1_X"},
      {133, "BLUE_POINT16_Y"},
      {134, "CHANNEL_GROUP_END"},
      {137, "CENTER_GROUP_START"},
      {141, "HUE_OFFSET"},
      {164, "SOFTEN"},
      {165, "EDGE_THINNING"},
      {166, "PARAM_166"},
      {167, "SECONDARY_SUBGROUP_END"},
      {169, "SHOW_MASK"},
      {170, "INVERT"},
      {0, "PARAM_0"},
      {-3, "PARAM_-3"},
  };
  for (const auto &[identifier, symbol] : cases) {
    EXPECT_EQ(symbolForIdentifier(identifier), symbol) << identifier;
  }
}

TEST(Callbacks, PixelFormatNames) {
  EXPECT_EQ(formatName(kPixelFormatBGRA_Float), "BGra");
  EXPECT_EQ(formatName(kPixelFormatVUYA709_8), "vUYa");
  EXPECT_EQ(formatName(kPixelFormatVUYA709_Float), "VUYA");
  EXPECT_EQ(formatName(0), "0x00000000");
  // Letter case matters: "Vuya", "vUYa" and "VUYA" are three different formats.
  EXPECT_EQ(formatCode("Vuya"), PixelFormatCode(kPixelFormatVUYA601_16));
  EXPECT_EQ(formatCode("0x61726762"), PixelFormatCode(kPixelFormatBGRA_8));
  // Whatever text formatName makes of a code without a known name must parse back to the same
  // code.
  EXPECT_EQ(formatCode(formatName(7)), 7u);
  // Accepted texts have exactly four characters, or "0x" and eight hex digits. These are empty,
  // one short, one over, one digit short, and of the right length but without hex digits.
  for (const char *bad : {"", "bgr", "bgrax", "0x1234567", "0xZZZZZZZZ"}) {
    EXPECT_THROW(formatCode(bad), Error) << bad;
  }
}

// ---- Faults ----

struct FaultCase {
  const char *what;
  // Changes a default HostFaults. A plain function pointer is enough because the lambdas capture
  // nothing.
  void (*set)(HostFaults &);
  int32_t startUpResult;
  int32_t defineResult;
  bool started;
  // Compared after start-up only. That is why the missing group suite expects "" here, although
  // defineParameters then reports an error.
  const char *message;
  size_t formats;
  // Parameters the host kept, without the input frame: 16 after a full definition. Rows that do
  // not start return before this is compared.
  size_t parameters;
};

// Rows that expect 99 rely on the default failure code; the last row sets its own. A missing pixel
// format suite does not fail start-up: the code stays 0 and only the message and the empty format
// list show it.
const FaultCase kFaultCases[] = {
    {"no faults", [](HostFaults &) {}, 0, 0, true, "", 3, 16},
    {"no suite services", [](HostFaults &f) { f.noSuiteServices = true; }, 0, 516, true,
     "Not able to acquire HXFX Suite.", 0, 0},
    {"pixel format suite missing", [](HostFaults &f) { f.missingSuites = {HX_PIXEL_FORMAT_SUITE}; },
     0, 0, true, "Not able to acquire HXFX Suite.", 0, 16},
    {"group suite missing", [](HostFaults &f) { f.missingSuites = {HX_GROUP_PARAM_SUITE}; }, 0, 516,
     true, "", 3, 0},
    {"strings refused", [](HostFaults &f) { f.registerStringsResult = 7; }, 7, 0, false,
     "Fake could not be initialized.", 0, 16},
    {"no handle", [](HostFaults &f) { f.allocateHandleFails = true; }, 4, 0, false,
     "Fake could not be initialized.", 0, 16},
    {"third parameter refused", [](HostFaults &f) { f.failAddParameterCall = 3; }, 0, 99, true, "",
     3, 2},
    {"second group number refused",
     [](HostFaults &f) {
       // The second group number belongs to the ninth definition. That parameter was already added
       // when its number is refused, so nine are kept.
       f.failGroupCall = 2;
       f.failureCode = 42;
     },
     0, 42, true, "", 3, 9},
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of FaultCase. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const FaultCase &c, std::ostream *os) {
  *os << c.what;
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreProducedOnPurpose) {
  const FaultCase &c = GetParam();
  HostFaults faults;
  c.set(faults);
  // The faults go to the constructor so that they already apply to start-up.
  Host host(fakeLibrary(), faults);
  EXPECT_EQ(host.startUp(), c.startUpResult);
  EXPECT_EQ(host.started(), c.started);
  EXPECT_STREQ(host.output().message, c.message);
  // The flags are masked because a successful start-up sets other bits as well.
  EXPECT_EQ(host.output().flags & kHostOutputFlagError, c.message[0] ? 0x100u : 0u);
  EXPECT_EQ(host.pixelFormats().size(), c.formats);
  if (!c.started) {
    // A failed start-up reports nothing else and keeps nothing.
    EXPECT_EQ(host.output().version, 0u);
    EXPECT_EQ(host.output().globalData, nullptr);
    // The effect releases its slot even when registering was refused, so a release is logged in
    // both failing rows. at(0) throws if it is missing, where [0] would be undefined.
    EXPECT_THAT(callsNamed(host, "ReleaseStrings").at(0).arguments, ElementsAre(1));
    EXPECT_EQ(host.openStringTableCount(), 0);
    EXPECT_EQ(host.openHandleCount(), 0);
    return;
  }
  host.clearCalls();
  EXPECT_EQ(host.defineParameters(), c.defineResult);
  EXPECT_EQ(host.parameters().size(), c.parameters);
  // The effect reports its 16 definitions plus the input frame, and only after the last one was
  // accepted.
  EXPECT_EQ(host.output().parameterCount, c.defineResult == 0 ? 17 : 0);
  EXPECT_EQ(host.heldSuiteCount(), 0);
  if (faults.failAddParameterCall != 0) {
    // Nothing after the refused call: no further parameter, no group call.
    ASSERT_EQ(callsNamed(host, "AddParameter").size(), size_t(faults.failAddParameterCall));
    // The last call logged is the suite's release, so the refused call is the one before it.
    EXPECT_EQ(host.calls()[host.calls().size() - 2].name, "AddParameter");
  }
  if (faults.failGroupCall != 0) {
    std::vector<HostCall> groups = callsNamed(host, "SetGroupNumber");
    ASSERT_EQ(groups.size(), size_t(faults.failGroupCall));
    // The log keeps the index and the number: -1 for the parameter just added, and 20 from the
    // ninth definition.
    EXPECT_THAT(groups.back().arguments, ElementsAre(-1, 20));
    EXPECT_EQ(host.parameter(9).groupNumber, 0); // the refused number is not kept
    EXPECT_EQ(host.parameter(4).groupNumber, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(kFaultCases), [](const auto &info) {
  std::string name = info.param.what;
  for (char &c : name) {
    // Test names may hold only letters, digits and underscores, so "no faults" becomes
    // "no_faults". The cast is needed because isalnum is undefined for negative char values.
    c = std::isalnum(uint8_t(c)) ? c : '_';
  }
  return name;
});

TEST(Callbacks, FaultsCanChangeBetweenCommands) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  // One row of four pixels at 4 bytes each, so a row is 16 bytes.
  std::vector<uint8_t> in(16, 1), out(16, 0);
  Frame input{in.data(), 16, 4, 1, kPixelFormatBGRA_8};
  Frame output{out.data(), 16, 4, 1, kPixelFormatBGRA_8};

  HostFaults faults;
  faults.noSuiteServices = true;
  host.setFaults(faults);
  // New faults show in the input at once, before another command runs.
  EXPECT_EQ(host.input().suites, nullptr);
  EXPECT_EQ(host.render(input, output), kHostResultSuiteFailed);
  EXPECT_STREQ(host.output().message, "Not able to acquire HXFX Suite.");

  host.setFaults(HostFaults{});
  EXPECT_EQ(host.render(input, output), 0);
  EXPECT_STREQ(host.output().message, ""); // each command starts with a clear output
  EXPECT_EQ(host.output().flags, 0u);
  // The defaults give percent 50 + view mode 1 + 10 x invert 1 = 61, added to an input byte of 1.
  EXPECT_EQ(out[0], uint8_t(1 + 61));
}

} // namespace
} // namespace hostkit
