/*
 * Gathers a request's looks, presets and settings into one list of assignments, with at most one
 * timeline beside it, and gives the values for a time. prepareLook does all the file reading; at
 * only evaluates what was read.
 */
#include "python/LookRequest.h"

#include <cmath>
#include <filesystem>

#include "presets/LookLibrary.h"
#include "python/Errors.h"

namespace rgbcurves::python {
namespace {

// Runs a reader of path; when path does not exist, its message becomes a MissingFile.
template <typename Read> auto readExisting(const std::string &path, Read read) {
  try {
    return read();
  } catch (const presets::Error &e) {
    // Existence is tested only after a failure. If the test itself fails, the reader's own error
    // goes on unchanged.
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
      throw MissingFile(e.what());
    throw;
  }
}

} // namespace

std::vector<presets::Assignment> PreparedLook::at(double seconds) const {
  // Refused even without a timeline, so a bad time never depends on the kind of look.
  if (!std::isfinite(seconds))
    throw presets::Error("time " + std::to_string(seconds) +
                         ": expected a finite number of seconds");
  if (!timeline)
    return assignments;
  // No video rate is passed, so a timeline that counts frames must give its own "frameRate" or
  // valuesAt throws.
  auto values = timeline->valuesAt(seconds);
  values.insert(values.end(), assignments.begin(), assignments.end());
  return values;
}

PreparedLook prepareLook(const LookRequest &request, const presets::Parameters &params,
                         const std::vector<std::string> &lookFolders,
                         std::vector<std::string> *notes) {
  PreparedLook look;
  for (const auto &nameOrPath : request.looks) {
    const std::string path = presets::findLook(nameOrPath, lookFolders);
    // These bytes only tell a timeline from a preset; the reader chosen below opens the file again
    // by its path.
    const auto bytes =
        readExisting(path, [&] { return presets::readLookFile(path, "preset file"); });
    if (presets::isTimelineText(bytes)) {
      if (look.timeline)
        throw presets::Error(path + ": a second timeline: a look holds one");
      look.timeline = std::make_shared<const presets::Timeline>(
          presets::readTimelineFile(path, params, lookFolders));
      continue;
    }
    const auto values = presets::readPresetFile(path, params, notes);
    look.assignments.insert(look.assignments.end(), values.begin(), values.end());
  }
  for (const auto &path : request.presets) {
    const auto values =
        readExisting(path, [&] { return presets::readPresetFile(path, params, notes); });
    look.assignments.insert(look.assignments.end(), values.begin(), values.end());
  }
  // Joined as NAME=value so that settings go through the same parser as items given to --set.
  for (const auto &[name, value] : request.settings)
    look.assignments.push_back(presets::parseSetItem(name + "=" + value, params));
  return look;
}

} // namespace rgbcurves::python
