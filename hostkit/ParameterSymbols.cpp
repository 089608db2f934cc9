// The host's names for the effect's parameters, derived from identifiers alone.
#include <array>
#include <utility>

#include "hostkit/Host.h"

namespace hostkit {
namespace {

constexpr int kFirstCurvePoint = 6;
constexpr int kLastCurvePoint = 133;
constexpr int kPointsPerCurve = 16;
constexpr std::array<const char *, 4> kCurveNames = {"MASTER", "RED", "GREEN", "BLUE"};

// Every parameter but the curve points, by identifier (from index 137 on the identifiers
// differ from the indices, and 166 is never used).
constexpr std::pair<int, const char *> kNamedSymbols[] = {
    {1, "VIEW_MODE"},
    {2, "SHOW_SPLIT_VIEW"},
    {3, "SPLIT_VIEW_LAYOUT"},
    {4, "SPLIT_VIEW_PERCENT"},
    {5, "CHANNEL_GROUP_START"},
    {134, "CHANNEL_GROUP_END"},
    {135, "SECONDARY_GROUP_START"},
    {136, "SECONDARY_SUBGROUP_START"},
    {169, "SHOW_MASK"},
    {137, "CENTER_GROUP_START"},
    {138, "CENTER_GROUP_END"},
    {139, "HUE_GROUP_START"},
    {140, "HUE_SUBGROUP_START"},
    {141, "HUE_OFFSET"},
    {142, "HUE_START_THRESHOLD"},
    {143, "HUE_START_SOFTNESS"},
    {144, "HUE_END_THRESHOLD"},
    {145, "HUE_END_SOFTNESS"},
    {146, "HUE_SUBGROUP_END"},
    {147, "HUE_GROUP_END"},
    {148, "SATURATION_GROUP_START"},
    {149, "SATURATION_SUBGROUP_START"},
    {150, "SATURATION_START_THRESHOLD"},
    {151, "SATURATION_START_SOFTNESS"},
    {152, "SATURATION_END_THRESHOLD"},
    {153, "SATURATION_END_SOFTNESS"},
    {154, "SATURATION_SUBGROUP_END"},
    {155, "SATURATION_GROUP_END"},
    {156, "LUMA_GROUP_START"},
    {157, "LUMA_SUBGROUP_START"},
    {158, "LUMA_START_THRESHOLD"},
    {159, "LUMA_START_SOFTNESS"},
    {160, "LUMA_END_THRESHOLD"},
    {161, "LUMA_END_SOFTNESS"},
    {162, "LUMA_SUBGROUP_END"},
    {163, "LUMA_GROUP_END"},
    {164, "SOFTEN"},
    {165, "EDGE_THINNING"},
    {170, "INVERT"},
    {167, "SECONDARY_SUBGROUP_END"},
    {168, "SECONDARY_GROUP_END"},
};

} // namespace

std::string symbolForIdentifier(int identifier) {
  if (identifier >= kFirstCurvePoint && identifier <= kLastCurvePoint) {
    // Curve c, point n: X at 6 + 32c + 2(n - 1), Y right after it.
    int offset = identifier - kFirstCurvePoint;
    int curve = offset / (2 * kPointsPerCurve);
    int point = offset % (2 * kPointsPerCurve) / 2 + 1;
    return std::string(kCurveNames[size_t(curve)]) + "_POINT" + std::to_string(point) +
           (offset % 2 == 0 ? "_X" : "_Y");
  }
  for (const auto &[known, symbol] : kNamedSymbols) {
    if (known == identifier) {
      return symbol;
    }
  }
  return "PARAM_" + std::to_string(identifier);
}

} // namespace hostkit
