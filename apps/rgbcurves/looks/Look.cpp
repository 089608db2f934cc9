/*
 * Turns the ordered items of a command line into one flat list of assignments, reading files and
 * named looks through the presets library and parsing single settings in place. Items are appended
 * as they come and repeats are kept, so a later assignment follows an earlier one to the same
 * parameter.
 */
#include "apps/rgbcurves/looks/Look.h"

#include <cstdio>
#include <filesystem>

#include "presets/LookLibrary.h"

namespace rgbcurves {

std::vector<std::string> lookFolders() {
  std::error_code error;
  // A program at /usr/bin/rgbcurves gives /usr/share/rgbcurves/looks; if the link cannot be read,
  // the list passed on is empty.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::string> installed;
  if (!error)
    installed.push_back(
        (executable.parent_path().parent_path() / "share" / "rgbcurves" / "looks").string());
  return presets::lookFolders(installed);
}

std::vector<presets::Assignment> buildLook(const std::vector<LookItem> &items,
                                           const presets::Parameters &params) {
  std::vector<presets::Assignment> look;
  for (const auto &item : items) {
    if (item.kind == LookItem::Kind::Preset || item.kind == LookItem::Kind::Look) {
      const std::string path = item.kind == LookItem::Kind::Look
                                   ? presets::findLook(item.text, lookFolders())
                                   : item.text;
      std::vector<std::string> notes;
      const auto assignments = presets::readPresetFile(path, params, &notes);
      for (const auto &note : notes)
        std::fprintf(stderr, "rgbcurves: note: %s\n", note.c_str());
      look.insert(look.end(), assignments.begin(), assignments.end());
    } else {
      try {
        look.push_back(presets::parseSetItem(item.text, params));
      } catch (const presets::Error &e) {
        // Adds the option's name to the message; errors from preset files pass through unchanged.
        throw presets::Error("--set " + std::string(e.what()));
      }
    }
  }
  return look;
}

} // namespace rgbcurves
