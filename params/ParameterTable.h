// The parameter set: every parameter's type, texts, range, default, precision, flags and group
// number, with its index, identifier and symbol from the list the host reads too. The
// definition sequence walks this table.
#pragma once

#include <array>
#include <cstdint>

#include "interface/HostInterface.h"
#include "params/CurveNames.h"
#include "params/FixedText.h"
#include "params/ParameterIndex.h"
#include "params/StringIds.h"

namespace HXFilter {

// Marks an absent text. The definition sequence tests for it and makes no lookup.
inline constexpr int32_t kNoString = -1;

// One row of the table, with the same fields for every parameter type. The defaults stand for "not
// used by this type", so a builder sets only what its type needs.
struct ParameterDefinition {
  // Position in the host's list, counted from 1 because 0 is the input frame. It must equal the
  // row's place in the table plus one.
  int index = 0;
  // Must differ from every other row's identifier and may not be 166; it need not equal the index.
  int32_t identifier = 0;
  // Not sent to the host by the definition sequence. It is a bare pointer, so the text must have
  // static storage.
  const char *symbol = "";
  int32_t type = 0;
  int32_t nameId = kNoString; // group ends have no name
  int32_t textId = kNoString; // a popup's choices or a checkbox's label
  int16_t choiceCount = 0;
  // One double serves three types and is narrowed when the record is filled, so popup and checkbox
  // defaults must be whole numbers.
  double defaultValue = 0; // sliders; a popup's 1-based choice; a checkbox's 0 or 1
  float minimum = 0;       // sliders: both ranges
  float maximum = 0;
  int16_t precision = 0;
  // Copied unchanged into the record's first flags word; uiFlags goes into the second.
  uint32_t flags = 0;
  uint32_t uiFlags = 0;
  uint16_t sliderDisplayFlags = 0;
  uint32_t sliderFlags = 0;
  int32_t groupNumber = 0; // given through the group suite; 0 for none
};

namespace parameter_rows {

// Second flags word of a group start that carries a group number.
inline constexpr uint32_t kNumberedGroupUiFlags = 32;

// A row with the index, identifier and symbol of the shared list's entry at index.
constexpr ParameterDefinition named(int index, int32_t type) {
  // A linear search is enough, as it runs while the table is being built by the compiler.
  for (const auto &entry : parameter_names::kNamedParameters) {
    if (entry.index == index) {
      ParameterDefinition row;
      row.index = index;
      row.identifier = entry.identifier;
      row.symbol = entry.symbol;
      row.type = type;
      return row;
    }
  }
  // Reaching a throw ends constant evaluation, so an index the shared list lacks fails the build.
  throw "the shared list names no parameter at this index";
}

constexpr ParameterDefinition popup(int index, int32_t nameId, int32_t choicesId,
                                    int16_t choiceCount, int16_t defaultChoice, uint32_t flags,
                                    uint32_t uiFlags) {
  // The type comes from the builder and the identity from the shared list, so a row cannot
  // disagree with the list about its identifier or symbol.
  ParameterDefinition row = named(index, kParamTypePopup);
  row.nameId = nameId;
  row.textId = choicesId;
  row.choiceCount = choiceCount;
  row.defaultValue = defaultChoice;
  row.flags = flags;
  row.uiFlags = uiFlags;
  return row;
}

constexpr ParameterDefinition checkbox(int index, int32_t nameId, int32_t labelId, bool defaultOn,
                                       uint32_t flags, uint32_t uiFlags) {
  ParameterDefinition row = named(index, kParamTypeCheckbox);
  row.nameId = nameId;
  // The label is the checkbox's second text. SHOW_SPLIT_VIEW and SHOW_MASK take the blank string
  // as name and carry their own wording here.
  row.textId = labelId;
  row.defaultValue = defaultOn ? 1 : 0;
  row.flags = flags;
  row.uiFlags = uiFlags;
  return row;
}

// Fills in a slider's texts, range and flags.
constexpr ParameterDefinition withSlider(ParameterDefinition row, int32_t nameId, float minimum,
                                         float maximum, double defaultValue, int16_t precision,
                                         uint32_t flags, uint32_t uiFlags,
                                         uint16_t displayFlags = 0, uint32_t sliderFlags = 0) {
  // Leaves index, identifier, symbol and type as they came in. That lets slider() and curvePoint()
  // share it although they get their identity in different ways.
  row.nameId = nameId;
  row.minimum = minimum;
  row.maximum = maximum;
  row.defaultValue = defaultValue;
  row.precision = precision;
  row.flags = flags;
  row.uiFlags = uiFlags;
  row.sliderDisplayFlags = displayFlags;
  row.sliderFlags = sliderFlags;
  return row;
}

constexpr ParameterDefinition slider(int index, int32_t nameId, float minimum, float maximum,
                                     double defaultValue, int16_t precision, uint32_t flags,
                                     uint32_t uiFlags, uint16_t displayFlags = 0,
                                     uint32_t sliderFlags = 0) {
  return withSlider(named(index, kParamTypeFloatSlider), nameId, minimum, maximum, defaultValue,
                    precision, flags, uiFlags, displayFlags, sliderFlags);
}

constexpr ParameterDefinition groupStart(int index, int32_t nameId, int32_t groupNumber = 0) {
  ParameterDefinition row = named(index, kParamTypeGroupStart);
  row.nameId = nameId;
  row.groupNumber = groupNumber;
  // The second flags word follows from the number, so the two cannot drift apart:
  // CHANNEL_GROUP_START with number 10 gets 32, SECONDARY_GROUP_START without one gets 0.
  row.uiFlags = groupNumber != 0 ? kNumberedGroupUiFlags : 0;
  return row;
}

constexpr ParameterDefinition groupEnd(int index) {
  // The name id stays kNoString, which the checks on the table require of a group end.
  return named(index, kParamTypeGroupEnd);
}

// MASTER_POINT1_X ... BLUE_POINT16_Y, in index order.
using CurvePointSymbol = FixedText<20>;
// The slot is 32 * curve + 2 * point + axis. Green is curve 2, so its point 5 (0-based 4) on the Y
// axis lands in slot 64 + 8 + 1 = 73. FixedText<20> holds 19 characters, and the longest of these,
// such as MASTER_POINT16_X, has 16.
constexpr std::array<CurvePointSymbol, kCurvePointSliderCount> makeCurvePointSymbols() {
  std::array<CurvePointSymbol, kCurvePointSliderCount> symbols{};
  for (int curve = 0; curve < kCurveCount; ++curve)
    for (int point = 0; point < kPointsPerCurve; ++point)
      for (int axis = 0; axis < 2; ++axis)
        symbols[curvePointXIndex(curve, point) + axis - MASTER_POINT1_X]
            .append(parameter_names::kCurveSymbolWords[curve])
            .append("_POINT")
            .appendNumber(point + 1)
            .append(axis == 0 ? "_X" : "_Y");
  return symbols;
}
// Kept as a namespace-scope constant because the curve-point rows store pointers into these texts;
// a local array would leave them dangling.
inline constexpr auto kCurvePointSymbols = makeCurvePointSymbols();

// Curve points: identifier = index, name = string (index + 4), 0 to 255 at precision 0. Every
// curve starts as the line from (0, 0) to (255, 255): point 2 at (255, 255), the rest at (0, 0).
constexpr ParameterDefinition curvePoint(int curve, int point, int axis) {
  // Curve points are not looked up through named(); their identity is computed. With
  // MASTER_POINT1_X at 6, the X of red's second point (curve 1, point 1, axis 0) gives 6 + 32 + 2
  // = 40, used as both index and identifier.
  const int index = curvePointXIndex(curve, point) + axis;
  // point is 0-based, so 1 is the second point, and both its axes start at 255.
  const double defaultValue = point == 1 ? 255.0 : 0.0;
  ParameterDefinition row;
  row.index = index;
  row.identifier = index;
  row.symbol = kCurvePointSymbols[index - MASTER_POINT1_X].text;
  row.type = kParamTypeFloatSlider;
  return withSlider(row, curvePointStringId(curve, point, axis == 1), 0.0f, 255.0f, defaultValue, 0,
                    512, 0);
}

// Lists the rows in index order, the order in which the host receives them. A new parameter needs
// its row at the matching place, an entry in the shared list and a new kDeclaredParameterCount, or
// the build fails.
constexpr std::array<ParameterDefinition, kDeclaredParameterCount> buildParameterTable() {
  std::array<ParameterDefinition, kDeclaredParameterCount> rows{};
  std::size_t next = 0;
  // One row too many writes past the array, which constant evaluation rejects; one too few is
  // caught by the check after the last row.
  auto add = [&rows, &next](const ParameterDefinition &row) { rows[next++] = row; };
  // clang-format off
  //          index                            name                          values                                 flags
  add(popup     (VIEW_MODE,                   kStrViewMode,                 kStrViewModeChoices, 2, 1,              0, 2));
  add(checkbox  (SHOW_SPLIT_VIEW,             kStrSpaceLabelText,           kStrShowSplitView, false,               0, 2));
  add(popup     (SPLIT_VIEW_LAYOUT,           kStrSplitViewLayout,          kStrSplitViewLayoutChoices, 2, 1,       0, 0));
  // The only row to set the last two arguments, the slider's display flags and slider flags.
  add(slider    (SPLIT_VIEW_PERCENT,          kStrSplitViewPercent,         0, 100, 50, 2,                          0, 0, 1, 1));
  add(groupStart(CHANNEL_GROUP_START,         kStrChannelGroup,             10));
  // Curve outermost and axis innermost matches curvePointXIndex(), so the 128 sliders take indices
  // 6 to 133 without a gap.
  for (int curve = 0; curve < kCurveCount; ++curve)
    for (int point = 0; point < kPointsPerCurve; ++point)
      for (int axis = 0; axis < 2; ++axis)
        add(curvePoint(curve, point, axis));
  add(groupEnd  (CHANNEL_GROUP_END));
  // This outer group has no number; the numbered one directly inside it holds the controls. The
  // hue, saturation and luma groups are built from the same pair.
  add(groupStart(SECONDARY_GROUP_START,       kStrSecondaryColorCorrection));
  add(groupStart(SECONDARY_SUBGROUP_START,    kStrSpaceLabelText,           20));
  add(checkbox  (SHOW_MASK,                   kStrSpaceLabelText,           kShowMask, false,                       0, 2));
  // A numbered group with no parameters between its start and its end.
  add(groupStart(CENTER_GROUP_START,          kStrCenter,                   16));
  add(groupEnd  (CENTER_GROUP_END));
  add(groupStart(HUE_GROUP_START,             kStrHue));
  add(groupStart(HUE_SUBGROUP_START,          kStrHue,                      17));
  // The only slider running from 0 to 1, hence five decimals where the other named sliders have
  // two.
  add(slider    (HUE_OFFSET,                  kStrSpaceLabelText,           0, 1, 0.5, 5,                         512, 2));
  add(slider    (HUE_START_THRESHOLD,         kStrStartThreshold,           0, 100, 0, 2,                           0, 2));
  add(slider    (HUE_START_SOFTNESS,          kStrStartSoftness,            0, 100, 0, 2,                           0, 0));
  // With the start at 0, the end at 100 and both softness values at 0, the defaults span the whole
  // range. Saturation and luma start the same way.
  add(slider    (HUE_END_THRESHOLD,           kStrEndThreshold,             0, 100, 100, 2,                         0, 2));
  add(slider    (HUE_END_SOFTNESS,            kStrEndSoftness,              0, 100, 0, 2,                           0, 0));
  add(groupEnd  (HUE_SUBGROUP_END));
  add(groupEnd  (HUE_GROUP_END));
  add(groupStart(SATURATION_GROUP_START,      kStrSaturation));
  add(groupStart(SATURATION_SUBGROUP_START,   kStrSaturation,               18));
  add(slider    (SATURATION_START_THRESHOLD,  kStrStartThreshold,           0, 100, 0, 2,                           0, 0));
  add(slider    (SATURATION_START_SOFTNESS,   kStrStartSoftness,            0, 100, 0, 2,                           0, 0));
  add(slider    (SATURATION_END_THRESHOLD,    kStrEndThreshold,             0, 100, 100, 2,                         0, 0));
  add(slider    (SATURATION_END_SOFTNESS,     kStrEndSoftness,              0, 100, 0, 2,                           0, 0));
  add(groupEnd  (SATURATION_SUBGROUP_END));
  add(groupEnd  (SATURATION_GROUP_END));
  add(groupStart(LUMA_GROUP_START,            kStrLuma));
  add(groupStart(LUMA_SUBGROUP_START,         kStrLuma,                     19));
  add(slider    (LUMA_START_THRESHOLD,        kStrStartThreshold,           0, 100, 0, 2,                           0, 0));
  add(slider    (LUMA_START_SOFTNESS,         kStrStartSoftness,            0, 100, 0, 2,                           0, 0));
  add(slider    (LUMA_END_THRESHOLD,          kStrEndThreshold,             0, 100, 100, 2,                         0, 0));
  add(slider    (LUMA_END_SOFTNESS,           kStrEndSoftness,              0, 100, 0, 2,                           0, 0));
  add(groupEnd  (LUMA_SUBGROUP_END));
  add(groupEnd  (LUMA_GROUP_END));
  add(slider    (SOFTEN,                      kStrSoften,                   0, 50, 0, 2,                            0, 0));
  // The only slider whose range goes below zero; its default of 0 lies in the middle.
  add(slider    (EDGE_THINNING,               kStrEdgeThinning,             -100, 100, 0, 2,                        0, 0));
  add(popup     (INVERT,                      kStrInvert,                   kStrInvertChoices, 3, 1,                0, 2));
  // Ends carry no reference to their start, so the order alone pairs them: the inner group closes
  // before the outer one.
  add(groupEnd  (SECONDARY_SUBGROUP_END));
  add(groupEnd  (SECONDARY_GROUP_END));
  // clang-format on
  if (next != rows.size())
    throw "the parameter table does not hold every index";
  return rows;
}

} // namespace parameter_rows

// Being constexpr, the table is built by the compiler, which is what turns the throws above into
// build errors. Being inline, it is one object shared by all files that include this header.
inline constexpr std::array<ParameterDefinition, kDeclaredParameterCount> kParameterTable =
    parameter_rows::buildParameterTable();

} // namespace HXFilter
