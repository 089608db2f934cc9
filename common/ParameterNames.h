// The parameters' names, declared once for both sides of the effect's interface. The effect
// builds its definitions and index constants from this list; the host, which only ever sees
// the identifiers the effect reports, gives them these symbols and preset keys. Header-only
// and dependency-free, so that the effect may include it.
#pragma once

// X(symbol, index, identifier, presetKey) for every parameter but the input frame (index 0)
// and the curve points, in index order. From index 137 on the identifiers differ from the
// indices (166 is never used). presetKey is the dotted path of the setting in a JSON preset,
// "" where a preset has no named key for it.
#define RGBCURVES_NAMED_PARAMETERS(X)                                                              \
  X(VIEW_MODE, 1, 1, "output")                                                                     \
  X(SHOW_SPLIT_VIEW, 2, 2, "splitView.show")                                                       \
  X(SPLIT_VIEW_LAYOUT, 3, 3, "splitView.layout")                                                   \
  X(SPLIT_VIEW_PERCENT, 4, 4, "splitView.percent")                                                 \
  X(CHANNEL_GROUP_START, 5, 5, "")                                                                 \
  X(CHANNEL_GROUP_END, 134, 134, "")                                                               \
  X(SECONDARY_GROUP_START, 135, 135, "")                                                           \
  X(SECONDARY_SUBGROUP_START, 136, 136, "")                                                        \
  X(SHOW_MASK, 137, 169, "showMask")                                                               \
  X(CENTER_GROUP_START, 138, 137, "")                                                              \
  X(CENTER_GROUP_END, 139, 138, "")                                                                \
  X(HUE_GROUP_START, 140, 139, "")                                                                 \
  X(HUE_SUBGROUP_START, 141, 140, "")                                                              \
  X(HUE_OFFSET, 142, 141, "qualifier.hue.offset")                                                  \
  X(HUE_START_THRESHOLD, 143, 142, "qualifier.hue.startThreshold")                                 \
  X(HUE_START_SOFTNESS, 144, 143, "qualifier.hue.startSoftness")                                   \
  X(HUE_END_THRESHOLD, 145, 144, "qualifier.hue.endThreshold")                                     \
  X(HUE_END_SOFTNESS, 146, 145, "qualifier.hue.endSoftness")                                       \
  X(HUE_SUBGROUP_END, 147, 146, "")                                                                \
  X(HUE_GROUP_END, 148, 147, "")                                                                   \
  X(SATURATION_GROUP_START, 149, 148, "")                                                          \
  X(SATURATION_SUBGROUP_START, 150, 149, "")                                                       \
  X(SATURATION_START_THRESHOLD, 151, 150, "qualifier.saturation.startThreshold")                   \
  X(SATURATION_START_SOFTNESS, 152, 151, "qualifier.saturation.startSoftness")                     \
  X(SATURATION_END_THRESHOLD, 153, 152, "qualifier.saturation.endThreshold")                       \
  X(SATURATION_END_SOFTNESS, 154, 153, "qualifier.saturation.endSoftness")                         \
  X(SATURATION_SUBGROUP_END, 155, 154, "")                                                         \
  X(SATURATION_GROUP_END, 156, 155, "")                                                            \
  X(LUMA_GROUP_START, 157, 156, "")                                                                \
  X(LUMA_SUBGROUP_START, 158, 157, "")                                                             \
  X(LUMA_START_THRESHOLD, 159, 158, "qualifier.luma.startThreshold")                               \
  X(LUMA_START_SOFTNESS, 160, 159, "qualifier.luma.startSoftness")                                 \
  X(LUMA_END_THRESHOLD, 161, 160, "qualifier.luma.endThreshold")                                   \
  X(LUMA_END_SOFTNESS, 162, 161, "qualifier.luma.endSoftness")                                     \
  X(LUMA_SUBGROUP_END, 163, 162, "")                                                               \
  X(LUMA_GROUP_END, 164, 163, "")                                                                  \
  X(SOFTEN, 165, 164, "qualifier.soften")                                                          \
  X(EDGE_THINNING, 166, 165, "qualifier.edgeThinning")                                             \
  X(INVERT, 167, 170, "qualifier.invert")                                                          \
  X(SECONDARY_SUBGROUP_END, 168, 167, "")                                                          \
  X(SECONDARY_GROUP_END, 169, 168, "")

namespace parameter_names {

struct NamedParameter {
  int index;
  int identifier;
  const char *symbol;
  const char *presetKey; // "" when none
};

inline constexpr NamedParameter kNamedParameters[] = {
#define RGBCURVES_NAMED_PARAMETER_ROW(symbol, index, identifier, presetKey)                        \
  {index, identifier, #symbol, presetKey},
    RGBCURVES_NAMED_PARAMETERS(RGBCURVES_NAMED_PARAMETER_ROW)
#undef RGBCURVES_NAMED_PARAMETER_ROW
};

// The curve points: curve c, point n (1-based) has its X slider at index and identifier
// kFirstCurvePoint + 32c + 2(n - 1) and its Y slider right after it; the symbols are
// MASTER_POINT1_X ... BLUE_POINT16_Y.
inline constexpr int kFirstCurvePoint = 6;
inline constexpr int kCurveCount = 4;
inline constexpr int kPointsPerCurve = 16;
inline constexpr int kLastCurvePoint = kFirstCurvePoint + kCurveCount * kPointsPerCurve * 2 - 1;
inline constexpr const char *kCurveSymbolWords[kCurveCount] = {"MASTER", "RED", "GREEN", "BLUE"};

} // namespace parameter_names
