/*
 * Turns the paths given for a batch into a sorted list of inputs with their output paths.
 * readInputList() reads paths from a file or standard input; collectBatchItems() walks folders,
 * keeps one entry for each canonical path and names each output by the input's place under the
 * deepest folder the given paths share. A batch without files and two inputs with one output name
 * both throw before a list is returned, so nothing has been graded by then.
 */
#include "apps/rgbcurves/BatchInputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include <OpenImageIO/imageio.h>

#include "apps/rgbcurves/OutputContainer.h"
#include "apps/rgbcurves/VideoFile.h"

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// Lower-case extensions without the dot of every picture type OpenImageIO reads here.
const std::set<std::string> &pictureExtensions() {
  // Built on first use and then kept, since the list is asked for with every file found.
  static const std::set<std::string> extensions = [] {
    // "tiff:tif,tiff;png:png;..."
    const std::string list = OIIO::get_string_attribute("extension_list");
    std::set<std::string> found;
    std::size_t start = 0;
    while (start < list.size()) {
      std::size_t end = list.find(';', start);
      if (end == std::string::npos)
        end = list.size();
      const std::string entry = list.substr(start, end - start);
      const auto colon = entry.find(':');
      // In "tiff:tif,tiff" the names start after the colon, at 5, and give tif and tiff. An entry
      // without a colon is read from its beginning.
      std::size_t from = colon == std::string::npos ? 0 : colon + 1;
      while (from < entry.size()) {
        std::size_t comma = entry.find(',', from);
        if (comma == std::string::npos)
          comma = entry.size();
        found.insert(entry.substr(from, comma - from));
        from = comma + 1;
      }
      start = end + 1;
    }
    return found;
  }();
  return extensions;
}

bool isGradable(const fs::path &path) {
  if (isVideoPath(path.string()))
    return true;
  std::string extension = path.extension().string();
  if (extension.empty())
    return false;
  extension.erase(0, 1);
  // x.JPG is matched as jpg. The unsigned char matters: std::tolower is undefined for the negative
  // values a plain char can hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return pictureExtensions().count(extension) != 0;
}

fs::path absoluteNormal(const fs::path &path) {
  // Works on the text of the path and follows no links, so output names keep the spelling the user
  // gave.
  return fs::absolute(path).lexically_normal();
}

// The deepest folder that holds every one of folders.
fs::path sharedFolder(const std::vector<fs::path> &folders) {
  // folders must not be empty. Each round keeps the leading parts in common: /a/b/c and then
  // /a/b/d leave /a/b. Whole parts are compared, so /a/bc and /a/bd share only /a.
  fs::path shared = folders.front();
  for (const auto &folder : folders) {
    fs::path common;
    auto a = shared.begin(), b = folder.begin();
    for (; a != shared.end() && b != folder.end() && *a == *b; ++a, ++b)
      common /= *a;
    shared = common;
  }
  return shared;
}

// Which inputs --extension renames: a picture type the pictures, a video container the videos
// (GIF is both). The others keep their own type, since a picture grades into a picture and a
// video into a video.
struct ExtensionScope {
  bool pictures = true;
  bool videos = true;
};

ExtensionScope extensionScope(const std::string &extension) {
  if (extension.empty())
    return {};
  const std::string sample = "output." + extension;
  ExtensionScope scope;
  // Only asks whether a writer exists for the type; no file is opened.
  scope.pictures = OIIO::ImageOutput::create(sample) != nullptr;
  // A failed create leaves a pending error in OpenImageIO; reading it clears it, so that it does
  // not turn up in a later message.
  OIIO::geterror();
  scope.videos = isVideoContainerPath(sample);
  if (!scope.pictures && !scope.videos)
    throw std::runtime_error("--extension " + extension +
                             ": no picture or video type goes by this extension");
  return scope;
}

} // namespace

std::vector<std::string> readInputList(const std::string &path) {
  std::ifstream file;
  if (path != "-") {
    file.open(path);
    if (!file)
      throw std::runtime_error("--list " + path + ": cannot be read");
  }
  std::istream &in = path == "-" ? std::cin : file;
  std::vector<std::string> paths;
  std::string line;
  while (std::getline(in, line)) {
    // Lists saved with Windows line endings would otherwise keep a carriage return in each path.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line.front() == '#')
      continue;
    paths.push_back(line);
  }
  // getline() stops the same way at the end and on a failed read; bad() tells them apart, so that
  // a partial list is not taken for a whole one.
  if (in.bad())
    throw std::runtime_error("--list " + path + ": cannot be read");
  return paths;
}

std::vector<BatchItem> collectBatchItems(const std::vector<std::string> &paths,
                                         const NamingOptions &naming) {
  std::error_code error;
  // weakly_canonical() also accepts a folder that does not exist yet, as the output folder may
  // not.
  const fs::path outFolder = fs::weakly_canonical(naming.outDirectory, error);
  std::vector<fs::path> folders;             // what relative names are taken from
  std::map<fs::path, std::string> files;     // canonical path -> the path as given or found
  std::map<fs::path, fs::path> absoluteFile; // canonical path -> its absolute spelling
  auto addFile = [&](const fs::path &file) {
    const fs::path canonical = fs::weakly_canonical(file, error);
    // The canonical path is the key, so a file given twice, or reached through a link as well, is
    // graded once, under the spelling met first.
    if (files.emplace(canonical, file.string()).second)
      absoluteFile.emplace(canonical, absoluteNormal(file));
  };
  for (const auto &given : paths) {
    const fs::path path(given);
    // A file that is not there is an input that fails, reported with the others.
    if (!fs::is_directory(fs::status(path, error))) {
      folders.push_back(absoluteNormal(path).parent_path());
      addFile(path);
      continue;
    }
    folders.push_back(absoluteNormal(path));
    fs::recursive_directory_iterator walk(path, fs::directory_options::follow_directory_symlink,
                                          error);
    if (error)
      throw std::runtime_error(given + ": cannot be read: " + error.message());
    for (auto entry = walk; entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      if (error)
        throw std::runtime_error(given + ": cannot be read: " + error.message());
      const fs::path &found = entry->path();
      const bool hidden = found.filename().string().front() == '.';
      if (entry->is_directory(error)) {
        // An output folder met during the walk is not entered, or a second run would grade the
        // results of the first. Hidden folders are skipped too.
        if (hidden || fs::weakly_canonical(found, error) == outFolder)
          entry.disable_recursion_pending();
        continue;
      }
      // The type and hidden tests apply only to files found by walking; a file named directly is
      // taken as it is.
      if (!hidden && entry->is_regular_file(error) && isGradable(found))
        addFile(found);
    }
  }
  if (files.empty())
    throw std::runtime_error("no pictures or videos to grade in " +
                             (paths.empty() ? std::string("an empty list") : paths.front()));

  const ExtensionScope scope = extensionScope(naming.extension);
  const fs::path shared = sharedFolder(folders);
  std::vector<BatchItem> items;
  for (const auto &[canonical, given] : files) {
    const fs::path relative = absoluteFile.at(canonical).lexically_relative(shared);
    // If the extension suits both kinds, every input is renamed. With exr, pictures only,
    // scope.videos is false and the inputs that are not videos match; with a container for videos
    // only, the videos do.
    const bool renamed = !naming.extension.empty() &&
                         (scope.pictures == scope.videos || isVideoPath(given) == scope.videos);
    fs::path name = relative;
    // With suffix _g and extension exr, a/x.tif becomes a/x_g.exr. The subfolder stays, so equal
    // names from different folders do not collide.
    name.replace_filename(relative.stem().string() + naming.suffix +
                          (renamed ? "." + naming.extension : relative.extension().string()));
    items.push_back({given, relative.string(), (fs::path(naming.outDirectory) / name).string()});
  }
  // The map was ordered by canonical path, which links can make differ from the names shown.
  std::sort(items.begin(), items.end(),
            [](const BatchItem &a, const BatchItem &b) { return a.relativeName < b.relativeName; });
  // A new extension can give two inputs one name (a.png and a.tif as a.exr): refused before
  // anything is graded, or one output would silently stand for both.
  std::map<std::string, const BatchItem *> byOutput;
  // The map points into items, so this runs after the sort, and items must not change while it is
  // in use.
  for (const auto &item : items) {
    const auto [found, added] = byOutput.emplace(item.output, &item);
    if (!added)
      throw std::runtime_error(found->second->input + " and " + item.input +
                               " would both be written to " + item.output +
                               ": give them other names or leave out --extension");
  }
  return items;
}

} // namespace rgbcurves
