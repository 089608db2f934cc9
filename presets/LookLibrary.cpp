/*
 * Turns what a user typed for a look into a file path. A text with a '/' or an extension comes
 * back unchanged, without a check that the file exists; a bare name is tried in each folder in
 * turn, so an earlier folder hides a later one's look. The caller builds the folder list first,
 * and nothing is cached: each search by name lists the directories again.
 */
#include "presets/LookLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "presets/Presets.h"
#include "presets/TextHelpers.h"

namespace presets {
namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool isValidName(const std::string &name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), isNameCharacter);
}

} // namespace

bool isLookName(const std::string &text) {
  return !text.empty() && text.find('/') == std::string::npos &&
         std::filesystem::path(text).extension().empty();
}

std::vector<std::string> lookFolders(const std::vector<std::string> &installed) {
  std::vector<std::string> folders;
  if (const char *user = std::getenv("RGBCURVES_LOOKS"); user && *user) {
    const std::string list = user;
    size_t start = 0;
    // "a::b" gives "a" and "b": the empty piece at 2 is skipped, and start ends at 5, past the
    // size of 4.
    while (start <= list.size()) {
      const size_t stop = std::min(list.find(':', start), list.size());
      if (stop > start)
        folders.push_back(list.substr(start, stop - start));
      start = stop + 1;
    }
  }
  folders.insert(folders.end(), installed.begin(), installed.end());
  return folders;
}

std::vector<std::string> lookNames(const std::vector<std::string> &folders) {
  std::set<std::string> names;
  for (const auto &folder : folders) {
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so a missing folder adds no names.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
      const auto &path = entry.path();
      if (path.extension() == ".json" && isValidName(path.stem().string()))
        names.insert(path.stem().string());
    }
  }
  return {names.begin(), names.end()};
}

std::string findLook(const std::string &nameOrPath, const std::vector<std::string> &folders) {
  if (!isLookName(nameOrPath))
    return nameOrPath;
  const auto names = lookNames(folders);
  std::string known;
  for (const auto &name : names)
    known += (known.empty() ? "" : ", ") + name;
  // Texts such as "..", ".json" or "my look" pass isLookName, having neither slash nor extension,
  // and must stop here before they are joined to a folder.
  if (!isValidName(nameOrPath))
    throw Error("look \"" + text::shown(nameOrPath) +
                "\": a look name has only letters, digits, '-' and '_'; give a path with a '/' "
                "for a file");
  for (const auto &folder : folders) {
    const auto path = std::filesystem::path(folder) / (nameOrPath + ".json");
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
      return path.string();
  }
  throw Error("no look named \"" + nameOrPath + "\": expected one of " +
              (known.empty() ? std::string("(no looks are installed)") : known) +
              ", or a path to a look file");
}

} // namespace presets
