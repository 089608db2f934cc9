/*
 * Declares the effect's parameters to the host by walking the constant parameter table and
 * appending one record per row. Compile-time checks hold the table's order, identifiers, group
 * nesting and texts to its rules, so the run-time code does not test them again. The command needs
 * the string handle kept in the global data and the group suite before the first record goes out.
 * ParameterDefiner then reuses one record and a few strings from row to row, which works because
 * the host copies each record as it is added. The first non-zero host code ends the walk.
 */
#include "params/DefineParameters.h"

#include <cstring>
#include <string>

#include "host/GlobalData.h"
#include "host/ReleaseQuietly.h"
#include "host/ScopeGuard.h"
#include "host/SuiteWrappers.h"
#include "params/ParameterName.h"
#include "params/ParameterTable.h"

namespace HXFilter {

namespace {

// Also passed to SetGroupNumber, where it means the group start just added.
constexpr int32_t kAppend = -1;
constexpr int32_t kGroupSuiteVersion = 1;
// 31 bytes of text, which leaves the last byte of the name field for the terminating NUL.
constexpr std::size_t kNameLimit = kParamNameCapacity - 1;

// Slider fields that are the same on every slider.
constexpr float kSliderStep = 0.05f;
constexpr float kSliderScale = 1.0f;

// ---- Checks on the table: a mistake in it is a build error ----

constexpr bool indicesRunInOrder() {
  // Records are appended, so a row's place decides the index the host gives it. Row 0 must carry
  // index 1 because index 0 is the input frame.
  for (std::size_t i = 0; i < kParameterTable.size(); ++i)
    if (kParameterTable[i].index != static_cast<int>(i) + 1)
      return false;
  return true;
}

constexpr bool identifiersAreDistinctAndSkip166() {
  for (std::size_t i = 0; i < kParameterTable.size(); ++i) {
    if (kParameterTable[i].identifier == 166)
      return false;
    // Starting at i + 1 compares each pair once. Curve points use their index as identifier, so
    // this also catches a named parameter whose identifier falls among theirs.
    for (std::size_t j = i + 1; j < kParameterTable.size(); ++j)
      if (kParameterTable[i].identifier == kParameterTable[j].identifier)
        return false;
  }
  return true;
}

// The depth may not drop below zero on the way, which rejects an end placed before its start, and
// must be zero at the last row, which rejects a group left open.
constexpr bool groupsNestAndClose() {
  int depth = 0;
  for (const ParameterDefinition &row : kParameterTable) {
    if (row.type == kParamTypeGroupStart)
      ++depth;
    if (row.type == kParamTypeGroupEnd && --depth < 0)
      return false;
  }
  return depth == 0;
}

// A text id is present exactly on popups and checkboxes, a name id is missing exactly on group
// ends, and a group number appears on group starts only. define() and fillValues() rely on this
// when they choose which strings to look up and point to.
constexpr bool textsMatchTypes() {
  for (const ParameterDefinition &row : kParameterTable) {
    const bool needsText = row.type == kParamTypePopup || row.type == kParamTypeCheckbox;
    if (needsText != (row.textId != kNoString))
      return false;
    if ((row.type == kParamTypeGroupEnd) != (row.nameId == kNoString))
      return false;
    if (row.groupNumber != 0 && row.type != kParamTypeGroupStart)
      return false;
  }
  return true;
}

static_assert(indicesRunInOrder());
static_assert(identifiersAreDistinctAndSkip166());
static_assert(groupsNestAndClose());
static_assert(textsMatchTypes());

// ---- The definition sequence ----

class ParameterDefiner {
public:
  ParameterDefiner(HostInput *input, const GroupParamSuite *groupSuite, void *stringHandle)
      : input_(input), host_(*input->callbacks), groupSuite_(groupSuite),
        stringHandle_(stringHandle) {}

  int32_t defineAll() {
    // Looked up once because several rows share this name; it must be ready before the first of
    // them is defined.
    blankLabel_ = fitText(lookup(kStrSpaceLabelText), kNameLimit);
    for (const ParameterDefinition &row : kParameterTable) {
      const int32_t result = define(row);
      if (result != kHostResultSuccess)
        return result;
    }
    return kHostResultSuccess;
  }

private:
  const char *lookup(int32_t id) const { return host_.LookupString(stringHandle_, id, 0, 0); }

  int32_t define(const ParameterDefinition &row) {
    // Every field the row does not set is zero, padding included.
    std::memset(&record_, 0, sizeof record_);
    record_.identifier = row.identifier;
    record_.flags = row.flags;
    record_.type = row.type;
    record_.uiFlags = row.uiFlags;

    // Each text is copied before the next lookup: the host's text may not outlive it.
    const std::string *name = nullptr;
    if (row.nameId == kStrSpaceLabelText) {
      name = &blankLabel_;
    } else if (row.nameId != kNoString) {
      // Cutting to 31 bytes here leaves CopyText nothing to cut, so the cut falls between
      // characters. If a two-byte character starts at byte 30, fitText keeps 30 bytes.
      currentName_ = fitText(lookup(row.nameId), kNameLimit);
      name = &currentName_;
    }
    if (row.textId != kNoString)
      currentChoices_ = fitText(lookup(row.textId), std::string::npos);

    // Must follow the text lookups: it stores the address of currentChoices_'s characters, and a
    // later assignment to that string could move them.
    fillValues(row);
    if (name != nullptr)
      host_.CopyText(record_.name, kParamNameCapacity, name->c_str());

    int32_t result = host_.AddParameter(input_->effectRef, kAppend, &record_);
    if (result != kHostResultSuccess)
      return result;
    if (row.groupNumber != 0) {
      // Has to come before the next AddParameter, since index -1 refers to the latest group start.
      result = groupSuite_->SetGroupNumber(input_->effectRef, kAppend, row.groupNumber);
      if (result != kHostResultSuccess)
        return result;
    }
    return kHostResultSuccess;
  }

  void fillValues(const ParameterDefinition &row) {
    switch (row.type) {
    case kParamTypePopup: {
      PopupParam &popup = record_.u.popup;
      // Both value and defaultChoice count from 1, so a row default of 1 selects the first choice.
      popup.value = static_cast<int32_t>(row.defaultValue);
      popup.choiceCount = row.choiceCount;
      popup.defaultChoice = static_cast<int16_t>(row.defaultValue);
      popup.choices = currentChoices_.c_str();
      break;
    }
    case kParamTypeCheckbox: {
      CheckboxParam &checkbox = record_.u.checkbox;
      checkbox.value = static_cast<int32_t>(row.defaultValue);
      checkbox.defaultValue = static_cast<uint8_t>(row.defaultValue);
      checkbox.label = currentChoices_.c_str();
      break;
    }
    case kParamTypeFloatSlider: {
      FloatSliderParam &slider = record_.u.slider;
      slider.value = row.defaultValue;
      // The table has a single range per slider, used for both the valid and the slider limits.
      slider.validMin = row.minimum;
      slider.validMax = row.maximum;
      slider.sliderMin = row.minimum;
      slider.sliderMax = row.maximum;
      slider.defaultValue = static_cast<float>(row.defaultValue);
      slider.precision = row.precision;
      slider.displayFlags = row.sliderDisplayFlags;
      slider.sliderFlags = row.sliderFlags;
      slider.step = kSliderStep;
      slider.scale = kSliderScale;
      break;
    }
    default: // group starts and ends carry nothing beyond the common part
      break;
    }
  }

  HostInput *input_;
  const HostCallbacks &host_;
  const GroupParamSuite *groupSuite_;
  void *stringHandle_;
  // The three working texts; a record's choices or label address points into them.
  std::string blankLabel_;
  std::string currentName_;
  std::string currentChoices_;
  ParamRecord record_;
};

} // namespace

int32_t DefineParametersCommand(HostInput *input, HostOutput *output) {
  const GlobalData *globalData = globalDataBlock(input->globalData);
  if (globalData == nullptr)
    return kHostResultNoGlobalData;

  const void *table = nullptr;
  const int32_t acquired =
      AcquireSuiteChecked(input, output, HX_GROUP_PARAM_SUITE, kGroupSuiteVersion, nullptr, &table);
  if (acquired != kHostResultSuccess)
    return acquired;
  // The suite goes back on every way out; its release's result changes nothing.
  ScopeGuard releaseSuite([input, output] {
    releaseQuietly([input, output] {
      ReleaseSuiteChecked(input, output, HX_GROUP_PARAM_SUITE, kGroupSuiteVersion, nullptr);
    });
  });

  // The string handle is only borrowed from the global data, and the suite table stays in use
  // until defineAll() returns, before the guard gives the suite back.
  ParameterDefiner definer(input, static_cast<const GroupParamSuite *>(table),
                           globalData->stringHandle);
  const int32_t result = definer.defineAll();
  if (result != kHostResultSuccess)
    return result;
  // Written only after every row was accepted: 169 declared parameters plus the input frame make
  // 170.
  output->parameterCount = kReportedParameterCount;
  return kHostResultSuccess;
}

} // namespace HXFilter
