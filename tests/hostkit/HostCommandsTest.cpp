// Start-up, parameter definition, values and render through the fake effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeEffectPaths.h"

namespace hostkit {
namespace {

using ::testing::ElementsAre;
using testing::fakeLibrary;
using ::testing::HasSubstr;

// Counts exact matches of the name in the host's record, so a call made before clearCalls() or
// while recording was off is not seen.
int countCalls(const Host &host, const std::string &name) {
  int count = 0;
  for (const HostCall &call : host.calls()) {
    count += call.name == name ? 1 : 0;
  }
  return count;
}

// The counts pin down what a started effect still holds: one string table and the handle of its
// global data, but no suite. shutDown() must bring the table and the handle back to 0 and clear
// the global data pointer in the input.
TEST(HostCommands, StartUpKeepsGlobalDataAndRegistersFormats) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  EXPECT_TRUE(host.started());
  EXPECT_EQ(host.output().version, 0x10001u);
  EXPECT_EQ(host.output().flags, 0x8040u);
  EXPECT_EQ(host.output().flags2, 0x100u);
  // Fatal, because two null pointers would also pass the equality check that follows.
  ASSERT_NE(host.output().globalData, nullptr);
  EXPECT_EQ(host.input().globalData, host.output().globalData);
  EXPECT_THAT(host.pixelFormats(),
              ElementsAre(kPixelFormatBGRA_Float, kPixelFormatBGRA_8, kPixelFormatBGRA_16));
  EXPECT_EQ(host.openStringTableCount(), 1);
  EXPECT_EQ(host.openHandleCount(), 1);
  EXPECT_EQ(host.heldSuiteCount(), 0);
  // The first recorded call is the registration of the strings, so start-up makes it ahead of
  // allocating the global data.
  EXPECT_EQ(host.calls().front().name, "RegisterStrings");
  EXPECT_THAT(host.calls().front().arguments, ElementsAre(4321, 17));
  EXPECT_EQ(host.calls().front().text, "FX");

  ASSERT_EQ(host.shutDown(), 0);
  EXPECT_FALSE(host.started());
  EXPECT_EQ(host.input().globalData, nullptr);
  EXPECT_EQ(host.openStringTableCount(), 0);
  EXPECT_EQ(host.openHandleCount(), 0);
}

// Nothing is started here: these fields must be in place as soon as the constructor returns.
// effectRef is the host's own address, which callbacks take as their first argument, so it has to
// be the address of the living object.
TEST(HostCommands, InputCarriesRatiosAndThisInstance) {
  Host host(fakeLibrary());
  EXPECT_EQ(host.input().effectRef, &host);
  EXPECT_EQ(host.input().horizontalScale.numerator, 1);
  EXPECT_EQ(host.input().pixelAspect.denominator, 1u);
  // The pixel aspect is the last of the three ratios, here 2/1. A ratio with denominator 0, like
  // the second one in the throwing call below, is refused.
  host.setRatios({1, 2}, {1, 2}, {2, 1});
  EXPECT_EQ(host.input().verticalScale.denominator, 2u);
  EXPECT_EQ(host.input().pixelAspect.numerator, 2);
  EXPECT_THROW(host.setRatios({1, 1}, {1, 0}, {1, 1}), Error);
  EXPECT_NE(host.input().suites, nullptr);
  // The faults are given at construction; with this one the suites pointer, just seen to be set,
  // is null instead.
  HostFaults faults;
  faults.noSuiteServices = true;
  EXPECT_EQ(Host(fakeLibrary(), faults).input().suites, nullptr);
}

// The host lives on the heap so that its destruction happens at a chosen point in the test.
// shutDown() is deliberately not called, since releasing what start-up took is the destructor's
// part here.
TEST(HostCommands, DestructorShutsDownAStartedEffect) {
  auto host = std::make_unique<Host>(fakeLibrary());
  ASSERT_EQ(host->startUp(), 0);
  host.reset(); // no leak of the string table or the handle under the sanitizers
  SUCCEED();
}

// One row of the expected list. groupPath names the enclosing groups from the outermost inwards. A
// popup's range is that of its choice numbers, starting at 1, and a group start or end has zeros
// for range and default.
struct ExpectedParameter {
  int index;
  const char *symbol;
  int type;
  const char *name;
  std::vector<std::string> groupPath;
  int groupNumber;
  double minimum, maximum, defaultValue;
};

// Checks the whole list that defineParameters() builds, including how the nesting of groups is
// worked out from the order in which starts and ends were added.
TEST(HostCommands, DefineParametersListsWhatTheEffectAdded) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  // One more than the list holds: the effect's count includes index 0, which is not among the
  // defined parameters 1 to 16.
  EXPECT_EQ(host.output().parameterCount, 17);
  ASSERT_EQ(host.parameters().size(), 16u);

  const std::string secondary = "Secondary Color Correction";
  // A group start or end carries the path of the groups around it, without itself. Index 10 opens
  // "Hue" at {secondary, " "}, the slider at 11 inside it has {secondary, " ", "Hue"}, and the end
  // at 12 is back at {secondary, " "}. A group named " " still takes a place in the path.
  const ExpectedParameter expected[] = {
      {1, "VIEW_MODE", kParamTypePopup, "Output", {}, 0, 1, 2, 1},
      {2, "SHOW_SPLIT_VIEW", kParamTypeCheckbox, " ", {}, 0, 0, 1, 0},
      {3, "SPLIT_VIEW_PERCENT", kParamTypeFloatSlider, "Split View Percent", {}, 0, 0, 100, 50},
      {4, "CHANNEL_GROUP_START", kParamTypeGroupStart, "Channels", {}, 10, 0, 0, 0},
      {5,
       "MASTER_POINT1_X",
       kParamTypeFloatSlider,
       "Point 16 X Master Channel Curve",
       {"Channels"},
       0,
       0,
       255,
       0},
      {6,
       "MASTER_POINT1_Y",
       kParamTypeFloatSlider,
       "Point 1 Y Master Channel Curve",
       {"Channels"},
       0,
       0,
       255,
       255},
      {7, "CHANNEL_GROUP_END", kParamTypeGroupEnd, "", {}, 0, 0, 0, 0},
      {8,
       "SECONDARY_GROUP_START",
       kParamTypeGroupStart,
       "Secondary Color Correction",
       {},
       0,
       0,
       0,
       0},
      {9, "SECONDARY_SUBGROUP_START", kParamTypeGroupStart, " ", {secondary}, 20, 0, 0, 0},
      {10, "HUE_SUBGROUP_START", kParamTypeGroupStart, "Hue", {secondary, " "}, 17, 0, 0, 0},
      {11, "HUE_OFFSET", kParamTypeFloatSlider, " ", {secondary, " ", "Hue"}, 0, 0, 1, 0.5},
      {12, "HUE_SUBGROUP_END", kParamTypeGroupEnd, "", {secondary, " "}, 0, 0, 0, 0},
      {13, "INVERT", kParamTypePopup, "Invert", {secondary, " "}, 0, 1, 3, 1},
      {14, "SECONDARY_SUBGROUP_END", kParamTypeGroupEnd, "", {secondary}, 0, 0, 0, 0},
      {15, "SECONDARY_GROUP_END", kParamTypeGroupEnd, "", {}, 0, 0, 0, 0},
      {16, "PARAM_999", kParamTypeFloatSlider, "NoKeyAtAll", {}, 0, -10, 10, -2.5},
  };
  for (const ExpectedParameter &e : expected) {
    SCOPED_TRACE(e.symbol);
    // Looked up by the effect's index, which is one more than the position in parameters(): index
    // 1 is the first element.
    const ParameterInfo &p = host.parameter(e.index);
    EXPECT_EQ(p.index, e.index);
    EXPECT_EQ(p.symbol, e.symbol);
    EXPECT_EQ(p.type, e.type);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.groupPath, e.groupPath);
    EXPECT_EQ(p.groupNumber, e.groupNumber);
    EXPECT_EQ(p.minimum, e.minimum);
    EXPECT_EQ(p.maximum, e.maximum);
    EXPECT_EQ(p.defaultValue, e.defaultValue);
    // Groups have no value to read. For the others this shows that defining the parameters also
    // sets each value to its default.
    if (p.hasValue()) {
      EXPECT_EQ(host.value(e.index), e.defaultValue);
    }
  }
  // The same address, not just an equal entry: findParameter() returns a pointer into the host's
  // list. An unknown symbol gives null instead of an error.
  EXPECT_EQ(host.findParameter("HUE_OFFSET"), &host.parameter(11));
  EXPECT_EQ(host.findParameter("HUE_START_THRESHOLD"), nullptr);
  EXPECT_EQ(host.parameter(11).flags, 512u);
  EXPECT_EQ(host.parameter(11).uiFlags, 2u);
  EXPECT_EQ(host.parameter(11).precision, 5);
  EXPECT_EQ(host.heldSuiteCount(), 0);
  // One call for each group start with a nonzero number in the table: index 4 (10), index 9 (20)
  // and index 10 (17). The group at index 8 keeps 0.
  EXPECT_EQ(countCalls(host, "SetGroupNumber"), 3);
}

// Each ParameterInfo owns its strings, while its record holds plain char pointers into them. Both
// the host's copying of the effect's texts and the copying or moving of an info must leave those
// pointers aimed at the info's own strings.
TEST(HostCommands, AddedTextsAreCopiesThatFollowTheInfo) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  // The effect overwrote its working texts after every AddParameter.
  const ParameterInfo &invert = host.parameter(13);
  // The choices come as one text split at '|', here into three. The record keeps the joined form,
  // which the next check reads.
  EXPECT_THAT(invert.choices, ElementsAre("None", "Invert Limit Color", "Invert Mask"));
  EXPECT_STREQ(invert.record.u.popup.choices, "None|Invert Limit Color|Invert Mask");
  EXPECT_EQ(host.parameter(2).label, "Show Split View");
  EXPECT_THAT(host.parameter(1).choices, ElementsAre("Composite", "Luma"));

  // Copies (short texts included) point at their own strings.
  std::vector<ParameterInfo> copies = host.parameters();
  // Growing the vector relocates its elements. A short std::string may keep its characters inside
  // the object, so their address changes with the element, and a pointer carried over unchanged
  // would dangle.
  copies.reserve(copies.size() * 4);
  // Position 1 is the checkbox with index 2. The element moved from is not read again; the checks
  // go on with the new object and with the untouched first element.
  ParameterInfo moved = std::move(copies[1]);
  EXPECT_EQ(moved.record.u.checkbox.label, moved.label.c_str());
  EXPECT_STREQ(moved.record.u.checkbox.label, "Show Split View");
  EXPECT_EQ(copies[0].record.u.popup.choices, copies[0].choicesText.c_str());
  EXPECT_STREQ(copies[0].record.u.popup.choices, "Composite|Luma");
}

// A second definition must replace the first. Appending would give 32 entries, an old value would
// show as 12.5 in place of the default 50, and a group left open from the first pass would show up
// in the path of index 4.
TEST(HostCommands, DefineParametersAgainStartsAFreshList) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  host.setValue(3, 12.5);
  ASSERT_EQ(host.defineParameters(), 0);
  EXPECT_EQ(host.parameters().size(), 16u);
  EXPECT_EQ(host.value(3), 50);
  EXPECT_EQ(host.parameter(4).groupPath.size(), 0u);
}

TEST(HostCommands, SetValueChecksTheRange) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  // The message is a part of the expected error text; accepted rows leave it empty and never
  // compare it.
  struct Case {
    int index;
    double value;
    bool accepted;
    const char *message;
  };
  // Both ends of a range are accepted. NaN has its own row because every ordered comparison with
  // it is false, so a test for "below minimum or above maximum" alone would let it in. Popups take
  // whole numbers counted from 1, and checkboxes 0 or 1. Indices 0 and 17 lie just outside the
  // defined 1 to 16.
  const Case cases[] = {
      {3, 0, true, ""},
      {3, 100, true, ""},
      {3, 33.9, true, ""},
      {3, 100.5, false, "SPLIT_VIEW_PERCENT: 100.5 is outside its range 0 to 100"},
      {3, -1, false, "SPLIT_VIEW_PERCENT: -1 is outside its range 0 to 100"},
      {3, std::nan(""), false, "SPLIT_VIEW_PERCENT: nan is outside its range 0 to 100"},
      {16, -10, true, ""},
      {1, 2, true, ""},
      {1, 3, false, "VIEW_MODE: 3 is not a choice; expected a whole number from 1 to 2"},
      {1, 0, false, "VIEW_MODE"},
      {1, 1.5, false, "VIEW_MODE: 1.5 is not a choice"},
      {2, 1, true, ""},
      {2, 2, false, "SHOW_SPLIT_VIEW: 2 is not 0 (off) or 1 (on)"},
      {4, 0, false, "CHANNEL_GROUP_START (index 4) is a group start and takes no value"},
      {7, 0, false, "CHANNEL_GROUP_END (index 7) is a group end and takes no value"},
      {0, 0, false, "no parameter at index 0; the effect defined 1 to 16"},
      {17, 0, false, "no parameter at index 17"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " = " + std::to_string(c.value));
    if (c.accepted) {
      EXPECT_NO_THROW(host.setValue(c.index, c.value));
      // Read back exactly: 33.9 is stored as given and not rounded by the host.
      EXPECT_EQ(host.value(c.index), c.value);
    } else {
      // Caught by hand so that the text can be compared; a call that returns normally reaches the
      // failure line.
      try {
        host.setValue(c.index, c.value);
        ADD_FAILURE() << "accepted";
      } catch (const Error &error) {
        EXPECT_THAT(error.what(), HasSubstr(c.message));
      }
    }
  }
  // The raw setter skips the range check: a million is kept for a slider that ends at 100.
  // Resetting then restores the defaults of this parameter and of the checkbox, which was left at
  // 1 by the table.
  host.setRawValue(3, 1e6);
  EXPECT_EQ(host.value(3), 1e6);
  host.resetValues();
  EXPECT_EQ(host.value(3), 50);
  EXPECT_EQ(host.value(2), 0);
}

// A 3 x 2 frame of 8-bit pixels, rows padded to 16 bytes.
struct SmallFrame {
  // Three pixels of 4 bytes fill 12 of the 16 bytes in a row, so bytes 12 to 15 and 28 to 31 are
  // padding. Each byte holds start plus its position, which makes an untouched or misplaced byte
  // recognizable.
  explicit SmallFrame(PixelFormatCode format = kPixelFormatBGRA_8, uint8_t start = 0) : bytes(32) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = uint8_t(start + i);
    }
    // The frame points into this object's vector. It is valid only while the object lives, and a
    // copied SmallFrame would still point at the bytes of the first.
    frame = Frame{bytes.data(), 16, 3, 2, format};
  }
  std::vector<uint8_t> bytes;
  Frame frame;
};

TEST(HostCommands, RenderHandsTheCurrentValuesByIndex) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  // Rendering before the parameters are defined is an error, even on a started effect. The
  // temporary frames last until the full expression ends, so their pixels outlive the call.
  EXPECT_THROW(host.render(SmallFrame().frame, SmallFrame().frame), Error);
  ASSERT_EQ(host.defineParameters(), 0);
  SmallFrame input(kPixelFormatBGRA_8, 0), output(kPixelFormatBGRA_8, 200);
  host.setValue(3, 20.75); // percent, truncated by the effect
  host.setValue(1, 2);     // view mode
  host.setValue(13, 3);    // invert
  // Drops the calls of start-up and definition, so that positions 0 to 2 below belong to the
  // render.
  host.clearCalls();
  ASSERT_EQ(host.render(input.frame, output.frame), 0);
  // The fake adds one sum to every pixel byte: the truncated percent (20.75 gives 20), the view
  // mode (2) and ten times the invert choice (3 gives 30), 52 in all. A value handed over at the
  // wrong index would change the sum.
  const int offset = 20 + 2 + 30;
  for (size_t i = 0; i < 32; ++i) {
    // Padding must keep the output's own bytes: byte 12 stays 212, while byte 16, the first of the
    // second row, becomes 16 + 52 = 68.
    bool padding = i % 16 >= 12;
    EXPECT_EQ(output.bytes[i], padding ? uint8_t(200 + i) : uint8_t(i + offset)) << i;
  }
  // Fatal, since the checks below index the first three calls.
  ASSERT_GE(host.calls().size(), 3u);
  EXPECT_EQ(host.calls()[0].name, "AcquireSuite");
  EXPECT_EQ(host.calls()[1].name, "GetPixelFormat");
  EXPECT_THAT(host.calls()[1].arguments, ElementsAre(kPixelFormatBGRA_8));
  EXPECT_EQ(host.calls()[1].text, "bgra");
  EXPECT_EQ(host.calls()[2].name, "LookupString");
  EXPECT_EQ(host.calls()[2].text, "Show Split View");
  EXPECT_EQ(host.heldSuiteCount(), 0);
  EXPECT_EQ(host.openHandleCount(), 1); // the global data only
}

// Split view is on and the percent stays at its default 50, so of the two rows the top one is
// corrected and the bottom one is copied by the host.
TEST(HostCommands, RenderWithSplitViewUsesTheHostsRegionCopy) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  host.setValue(2, 1);
  SmallFrame input(kPixelFormatBGRA_8, 0), output(kPixelFormatBGRA_8, 200);
  ASSERT_EQ(host.render(input.frame, output.frame), 0);
  // The defaults give 50 percent, view mode 1 and invert choice 1, which counts as ten: 61.
  const int offset = 50 + 1 + 10;
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(output.bytes[i], uint8_t(i + offset)) << i;       // corrected top row
    EXPECT_EQ(output.bytes[16 + i], uint8_t(16 + i)) << 16 + i; // copied bottom row
  }
  // Without this flag the loop would pass when no CopyRegion was recorded at all. The eight
  // arguments are the source rectangle, then the destination one, each as left, top, right,
  // bottom: row 1 across 3 pixels.
  bool copied = false;
  for (const HostCall &call : host.calls()) {
    if (call.name == "CopyRegion") {
      copied = true;
      EXPECT_THAT(call.arguments, ElementsAre(0, 1, 3, 2, 0, 1, 3, 2));
    }
  }
  EXPECT_TRUE(copied);
}

// An unknown output format is not thrown by render() but comes back as the result code. Even on
// this early way out the output must be unchanged and the acquired suite released.
TEST(HostCommands, RenderGivesTheOutputFormatThroughTheSuite) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  SmallFrame input, output(HX_PIXEL_FORMAT('n', 'o', 'n', 'e'), 7);
  std::vector<uint8_t> before = output.bytes;
  EXPECT_EQ(host.render(input.frame, output.frame), kHostResultBadPixelFormat);
  EXPECT_EQ(output.bytes, before);
  EXPECT_EQ(host.heldSuiteCount(), 0);
}

// The effect gets bare pointers and row distances, so render() has to check frames beforehand and
// throw when they do not fit together or are too small.
TEST(HostCommands, RenderRefusesFramesTheEffectWouldOverrun) {
  Host host(fakeLibrary());
  ASSERT_EQ(host.startUp(), 0);
  ASSERT_EQ(host.defineParameters(), 0);
  std::vector<uint8_t> pixels(4096);
  struct Case {
    Frame input;
    Frame output;
    const char *message;
  };
  // Valid as it stands: 4 pixels of 4 bytes need 16 of its 64 bytes per row. Paired with a bad
  // frame, it leaves that frame as the one cause of the error.
  const Frame good{pixels.data(), 64, 4, 4, kPixelFormatBGRA_8};
  // The row distance is compared by its size without the sign: 4 BGra pixels of 16 bytes need 64,
  // so -32 is too short. A distance of 0 is refused here because the frame has two rows.
  const Case cases[] = {
      {good, Frame{pixels.data(), 64, 3, 4, kPixelFormatBGRA_8},
       "render: the output 3x4 is smaller than the input 4x4"},
      {good, Frame{pixels.data(), 64, 4, 3, kPixelFormatBGRA_8}, "smaller than the input"},
      {Frame{nullptr, 64, 4, 4, kPixelFormatBGRA_8}, good,
       "render: the input frame of 4x4 has no pixels"},
      {good, Frame{pixels.data(), -32, 4, 4, kPixelFormatBGRA_Float},
       "render: the output frame's rows of -32 bytes are shorter than its 4 pixels of BGra (64 "
       "bytes)"},
      {Frame{pixels.data(), 64, -1, 4, kPixelFormatBGRA_8}, good, "size -1x4 is negative"},
      // The effect reads the input in the output's format: a "Bgra" input read as "bgra" is
      // read as half its bytes, a "bgra" one read as "BGra" four times past its end.
      {Frame{pixels.data(), 64, 4, 4, kPixelFormatBGRA_16}, good,
       "render: the input frame is \"Bgra\" and the output \"bgra\": the effect reads and "
       "writes both in the output's format"},
      // 16-bit channels and floats are read as such; rows off their alignment are not.
      {Frame{pixels.data() + 2, 64, 4, 4, kPixelFormatBGRA_Float},
       Frame{pixels.data() + 1024, 64, 4, 4, kPixelFormatBGRA_Float},
       "render: the input frame's first pixel at an address 2 bytes past a multiple of 4 is not "
       "aligned to the channels of BGra"},
      {Frame{pixels.data(), 64, 4, 4, kPixelFormatVUYA601_16},
       Frame{pixels.data() + 1024, 33, 4, 4, kPixelFormatVUYA601_16},
       "render: the output frame's row distance of 33 bytes is not a multiple of the 2-byte "
       "channels of Vuya"},
      {Frame{pixels.data(), 0, 4, 2, kPixelFormatBGRA_8}, good,
       "the input frame's rows of 0 bytes are shorter than its 4 pixels"},
  };
  for (const Case &c : cases) {
    try {
      host.render(c.input, c.output);
      ADD_FAILURE() << "rendered: " << c.message;
    } catch (const Error &error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  // Rows stored bottom-up are fine, and so is a larger output.
  Frame bottomUp{pixels.data() + 3 * 64, -64, 4, 4, kPixelFormatBGRA_8};
  // The bottom-up input starts at byte 192, its last stored row, and steps back by 64 to byte 0.
  // The output takes 8 rows of 128 bytes from 1024 to 2048, so the two do not overlap.
  EXPECT_EQ(host.render(bottomUp, Frame{pixels.data() + 1024, 128, 8, 8, kPixelFormatBGRA_8}), 0);
  // A frame of one row may have any row distance; 8-bit rows have no alignment to keep.
  EXPECT_EQ(host.render(Frame{pixels.data(), 0, 4, 1, kPixelFormatBGRA_Float},
                        Frame{pixels.data() + 1024, 3, 4, 1, kPixelFormatBGRA_Float}),
            0);
  EXPECT_EQ(host.render(Frame{pixels.data() + 1, 5, 1, 4, kPixelFormatBGRA_8},
                        Frame{pixels.data() + 1024, 4, 1, 4, kPixelFormatBGRA_8}),
            0);
}

// At 16 bytes a pixel, 134217727 pixels give 2147483632 bytes, just under the 32-bit limit of
// 2147483647. One pixel more gives 2147483648, one past it, and must throw instead of wrapping to
// a negative distance.
TEST(HostCommands, PackedRowsFitTheRowDistance) {
  EXPECT_EQ(packedRowBytes(1920, kPixelFormatBGRA_Float), 30720);
  EXPECT_EQ(packedRowBytes(134217727, kPixelFormatBGRA_Float), 2147483632);
  EXPECT_THAT([] { packedRowBytes(134217728, kPixelFormatBGRA_Float); },
              ::testing::ThrowsMessage<Error>(HasSubstr(
                  "a row of 134217728 pixels of BGra is 2147483648 bytes, more than a frame's "
                  "row distance holds (2147483647)")));
}

// The switch affects the record and not the bookkeeping: the table and handle taken while it was
// off are still released by shutDown(), and those two releases are recorded.
TEST(HostCommands, RecordingCanBeSwitchedOff) {
  Host host(fakeLibrary());
  host.setRecordCalls(false);
  ASSERT_EQ(host.startUp(), 0);
  EXPECT_TRUE(host.calls().empty());
  host.setRecordCalls(true);
  ASSERT_EQ(host.shutDown(), 0);
  EXPECT_EQ(host.calls().size(), 2u); // ReleaseStrings, DisposeHandle
}

} // namespace
} // namespace hostkit
