/*
 * Flattens the look items into a single list of assignments; a preset file adds as many as it
 * holds, a set item one.
 */
#include "apps/rgbcurves/Look.h"

namespace rgbcurves {

std::vector<presets::Assignment> buildLook(const std::vector<LookItem> &items,
                                           const presets::Parameters &params) {
  std::vector<presets::Assignment> look;
  for (const auto &item : items) {
    if (item.kind == LookItem::Kind::Preset) {
      const auto assignments = presets::readPresetFile(item.text, params);
      look.insert(look.end(), assignments.begin(), assignments.end());
    } else {
      try {
        look.push_back(presets::parseSetItem(item.text, params));
      } catch (const presets::Error &e) {
        // The prefix tells the user which option was wrong; errors from preset files pass through
        // unchanged.
        throw presets::Error("--set " + std::string(e.what()));
      }
    }
  }
  return look;
}

} // namespace rgbcurves
