/*
 * Builds the UI string table at compile time and tests it there, so a malformed entry stops the
 * build instead of reaching the host. makeCurvePointTexts composes the texts of the curve-point
 * sliders, makeEntries puts them and the literal texts at the positions their ids name, and
 * entriesAreWellFormed checks the result. The table and its descriptor are plain static data that
 * need no start-up code. The descriptor points at the table and the table points at the texts, so
 * all three must live as long as the program. Outside code reaches them through
 * stringTableDescriptor().
 */
#include "params/StringTable.h"

#include <array>
#include <cstddef>

#include "params/CurveNames.h"
#include "params/FixedText.h"
#include "params/ParameterIndex.h"
#include "params/StringIds.h"

namespace HXFilter {

namespace {

// Works by joining adjacent literals, so both arguments must be string literals: ("kStrHue",
// "Hue") ends in "kStrHue=Hue". The path is repeated in kTextPath, and the two must stay equal or
// the check below fails.
#define HX_UI_TEXT(key, text) "$$$/Trovix/HXFilters/RGBCurves/" key "=" text

constexpr char kTextPath[] = "$$$/Trovix/HXFilters/RGBCurves/";

// "$$$/Trovix/HXFilters/RGBCurves/kStrMCPoint16X=Point 16 X Master Channel Curve" is 77.
using CurvePointText = FixedText<80>;

// Point numbers are 0-based in ids and 1-based in texts: curve 3, point 15, Y has id 10 + 96 + 30
// + 1 = 137 and the key kStrBCPoint16Y.
constexpr std::array<CurvePointText, kCurvePointSliderCount> makeCurvePointTexts() {
  std::array<CurvePointText, kCurvePointSliderCount> texts{};
  for (int curve = 0; curve < kCurveCount; ++curve) {
    for (int point = 0; point < kPointsPerCurve; ++point) {
      for (int axis = 0; axis < 2; ++axis) {
        const char axisLetter = axis == 0 ? 'X' : 'Y';
        // The slot comes from the same formula that gives the ids, so the loop order does not
        // matter; id 137 lands in slot 127, the last.
        CurvePointText &text =
            texts[curvePointStringId(curve, point, axis == 1) - kStrFirstCurvePoint];
        text.append(kTextPath).append("kStr").append(kCurveNaming[curve].keyLetter);
        text.append("CPoint").appendNumber(point + 1).append(axisLetter).append('=');
        text.append("Point ").appendNumber(point + 1).append(' ').append(axisLetter);
        text.append(' ').append(kCurveNaming[curve].channelWord).append(" Channel Curve");
      }
    }
  }
  return texts;
}

// Must stay a static object: the entries keep pointers into these texts.
constexpr auto kCurvePointTexts = makeCurvePointTexts();

using EntryTable = std::array<StringTableEntry, kStringTableEntryCount>;

constexpr EntryTable makeEntries() {
  EntryTable entries{};
  // Stores by id, not by call order. An id that is never set keeps a null text, which the check
  // rejects.
  auto set = [&entries](int32_t id, const char *text) { entries[id].text = text; };
  set(kStrCopyrightNotice,
      HX_UI_TEXT("0000", "RGBCurves...^nCopyright (c) 2025-2026 the RGB Curves developers. All "
                         "rights reserved."));
  set(kStrShowSplitView, HX_UI_TEXT("kStrShowSplitView", "Show Split View"));
  set(kStrSplitViewLayout, HX_UI_TEXT("kStrSplitViewLayout", "Layout"));
  set(kStrSplitViewLayoutChoices, HX_UI_TEXT("kStrSplitViewLayoutChoices", "Horizontal|Vertical"));
  set(kStrSplitViewPercent, HX_UI_TEXT("kStrSplitViewPercent", "Split View Percent"));
  set(kStrChannelGroup, HX_UI_TEXT("kStrChannelGroup", "Channels"));
  set(kStrMasterChannel, HX_UI_TEXT("kStrMasterChannel", "Master"));
  set(kStrRedChannel, HX_UI_TEXT("kStrRedChannel", "Red"));
  set(kStrGreenChannel, HX_UI_TEXT("kStrGreenChannel", "Green"));
  set(kStrBlueChannel, HX_UI_TEXT("kStrBlueChannel", "Blue"));
  // Ids 10 to 137 map to slots 0 to 127.
  for (int id = kStrFirstCurvePoint; id <= kStrLastCurvePoint; ++id)
    set(id, kCurvePointTexts[id - kStrFirstCurvePoint].text);
  set(kStrSecondaryColorCorrection,
      HX_UI_TEXT("kStrSecondaryColorCorrection", "Secondary Color Correction"));
  set(kStrCenter, HX_UI_TEXT("kStrCenter", "Center"));
  set(kStrHue, HX_UI_TEXT("kStrHue", "Hue"));
  set(kStrSaturation, HX_UI_TEXT("kStrSaturation", "Saturation"));
  set(kStrLuma, HX_UI_TEXT("kStrLuma", "Luma"));
  set(kStrStartThreshold, HX_UI_TEXT("kStrStartThreshold", "Start Threshold"));
  set(kStrStartSoftness, HX_UI_TEXT("kStrStartSoftness", "Start Softness"));
  set(kStrEndThreshold, HX_UI_TEXT("kStrEndThreshold", "End Threshold"));
  set(kStrEndSoftness, HX_UI_TEXT("kStrEndSoftness", "End Softness"));
  set(kStrSoften, HX_UI_TEXT("kStrSoften", "Soften"));
  set(kStrEdgeThinning, HX_UI_TEXT("kStrEdgeThinning", "Edge Thinning"));
  set(kStrViewMode, HX_UI_TEXT("kStrViewMode", "Output"));
  set(kStrViewModeChoices, HX_UI_TEXT("kStrViewModeChoices", "Composite|Luma"));
  set(kStrSpaceLabelText, HX_UI_TEXT("kStrSpaceLabelText", " "));
  set(kShowMask, HX_UI_TEXT("kShowMask", "Show Mask"));
  set(kStrInvert, HX_UI_TEXT("kStrInvert", "Invert"));
  set(kStrInvertChoices, HX_UI_TEXT("kStrInvertChoices", "None|Invert Limit Color|Invert Mask"));
  // The closing entry: no text, then the words hosts look for at the end of a table.
  entries[kStringTextCount] = StringTableEntry{nullptr, {-1, -1, 0}};
  return entries;
}

#undef HX_UI_TEXT

// ---- Checks on the table as built ----

constexpr std::size_t textLength(const char *text) {
  // Counted in a loop because std::strlen cannot be relied on in constant expressions; the
  // terminator is not counted.
  std::size_t length = 0;
  while (text[length] != '\0')
    ++length;
  return length;
}

// A text shorter than the prefix fails at its own terminator, so nothing is read past its end.
constexpr bool startsWith(const char *text, const char *prefix) {
  for (; *prefix != '\0'; ++text, ++prefix)
    if (*text != *prefix)
      return false;
  return true;
}

// Every text is "path key=default" with one "=", plain ASCII, and every default text that
// becomes a name fits a name field with its terminator. Choice lists go to an address instead,
// and entry 0 is never looked up.
constexpr bool entriesAreWellFormed(const EntryTable &entries) {
  // Stops before the closing entry, whose null text and nonzero words would fail these tests.
  for (int id = 0; id < kStringTextCount; ++id) {
    const char *text = entries[id].text;
    if (text == nullptr || !startsWith(text, kTextPath))
      return false;
    const char *defaultText = nullptr;
    for (const char *c = text; *c != '\0'; ++c) {
      // The cast makes bytes from 0x80 up compare as large values even where char is signed.
      // Control characters fail too, so a text cannot hold a raw newline.
      if (static_cast<unsigned char>(*c) > 0x7e || *c < 0x20)
        return false;
      if (*c == '=') {
        // A second "=" would leave the end of the key ambiguous.
        if (defaultText != nullptr)
          return false;
        defaultText = c + 1;
      }
    }
    if (defaultText == nullptr)
      return false;
    const bool becomesName = id != kStrCopyrightNotice && id != kStrSplitViewLayoutChoices &&
                             id != kStrViewModeChoices && id != kStrInvertChoices;
    if (becomesName && textLength(defaultText) > kParamNameCapacity - 1)
      return false;
    for (int word = 0; word < 3; ++word)
      if (entries[id].reserved[word] != 0)
        return false;
  }
  return entries[kStringTextCount].text == nullptr;
}

// Evaluates the whole table during compilation; a change that breaks a rule above fails here.
static_assert(entriesAreWellFormed(makeEntries()));

// constinit demands compile-time initialization yet leaves the table writable, which constexpr
// would not.
constinit EntryTable gStringTableEntries = makeEntries();

constinit StringTableDescriptor gStringTableDescriptor = {"FX", kStringTableEntryCount,
                                                          gStringTableEntries.data()};

} // namespace

// Each call returns the same static object, so the caller must not free it.
StringTableDescriptor *stringTableDescriptor() {
  return &gStringTableDescriptor;
}

} // namespace HXFilter
