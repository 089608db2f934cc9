// The numeric frei0r parameters: the sliders hosts most often keyframe themselves (MLT, and
// so Kdenlive and Shotcut), each 0..1 as frei0r has it, and the strength of the correction.
// At its default a numeric parameter leaves the look's value alone, so a preset's qualifier
// survives a host that sets every parameter it declares.
#pragma once

#include <array>

namespace frei0r_adapter {

struct NumericParameter {
  const char *name;
  const char *explanation;
  const char *symbol; // the effect's parameter; null for the strength, done here
  double scale;       // effect value = frei0r value * scale
  double defaultValue;
};

inline constexpr int kStrengthParameter = 8; // index in kNumericParameters
inline constexpr std::array<NumericParameter, 9> kNumericParameters = {{
    {"split_position", "Split view position, 0 to 1 (SPLIT_VIEW_PERCENT / 100)",
     "SPLIT_VIEW_PERCENT", 100, 0.5},
    {"hue_offset", "Hue offset, 0 to 1 of the colour circle (HUE_OFFSET)", "HUE_OFFSET", 1, 0.5},
    {"hue_start", "Hue start threshold, 0 to 1 (HUE_START_THRESHOLD / 100)", "HUE_START_THRESHOLD",
     100, 0},
    {"hue_end", "Hue end threshold, 0 to 1 (HUE_END_THRESHOLD / 100)", "HUE_END_THRESHOLD", 100, 1},
    {"saturation_start", "Saturation start threshold, 0 to 1 (SATURATION_START_THRESHOLD / 100)",
     "SATURATION_START_THRESHOLD", 100, 0},
    {"saturation_end", "Saturation end threshold, 0 to 1 (SATURATION_END_THRESHOLD / 100)",
     "SATURATION_END_THRESHOLD", 100, 1},
    {"luma_start", "Luma start threshold, 0 to 1 (LUMA_START_THRESHOLD / 100)",
     "LUMA_START_THRESHOLD", 100, 0},
    {"luma_end", "Luma end threshold, 0 to 1 (LUMA_END_THRESHOLD / 100)", "LUMA_END_THRESHOLD", 100,
     1},
    {"strength", "Strength of the correction, 0 (the original) to 1 (fully graded)", nullptr, 1, 1},
}};

} // namespace frei0r_adapter
