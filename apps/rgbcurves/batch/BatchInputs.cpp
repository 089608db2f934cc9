#include "apps/rgbcurves/batch/BatchInputs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include <OpenImageIO/imageio.h>
#include <sys/stat.h>

#include "apps/rgbcurves/video/OutputContainer.h"
#include "apps/rgbcurves/video/VideoFile.h"

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// Lower-case extensions without the dot of every picture type OpenImageIO reads here.
const std::set<std::string> &pictureExtensions() {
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
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return pictureExtensions().count(extension) != 0;
}

fs::path absoluteNormal(const fs::path &path) {
  return fs::absolute(path).lexically_normal();
}

// The deepest folder that holds every one of folders.
fs::path sharedFolder(const std::vector<fs::path> &folders) {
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
  scope.pictures = OIIO::ImageOutput::create(sample) != nullptr;
  OIIO::geterror();
  scope.videos = isVideoContainerPath(sample);
  if (!scope.pictures && !scope.videos)
    throw std::runtime_error("--extension " + extension +
                             ": no picture or video type goes by this extension");
  return scope;
}

// A file found for the batch: the path as given or found, and whether a link led to it.
struct FoundFile {
  std::string path;
  fs::path absolute;
  bool viaLink = false;
};

// The walk below one folder given, links followed while they stay inside it.
class FolderWalk {
public:
  FolderWalk(const std::string &given, const fs::path &outFolder,
             std::map<fs::path, FoundFile> &files, std::vector<std::string> &leftOut)
      : given_(given), outFolder_(outFolder), files_(files), leftOut_(leftOut) {
    std::error_code error;
    root_ = fs::canonical(given, error);
    if (error)
      throw std::runtime_error(given + ": cannot be read: " + error.message());
    outFolderInside_ = outFolder_ != root_ && isBelow(outFolder_, root_);
  }

  void run() { visit(fs::path(given_), root_, false); }

private:
  // folder as found (its name in the tree) and as it is (canonical).
  void visit(const fs::path &folder, const fs::path &real, bool viaLink) {
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0)
      throw std::runtime_error(folder.string() + ": cannot be read: " + std::strerror(errno));
    // A folder that holds itself (through a link or a mount) would be walked without end.
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    if (std::find(chain_.begin(), chain_.end(), identity) != chain_.end()) {
      note(folder, ": leads back to a folder that holds it: left out");
      return;
    }
    chain_.push_back(identity);
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      entries.push_back(it->path());
    if (error)
      throw std::runtime_error(folder.string() + ": cannot be read: " + error.message());
    // Sorted, links last: what a link leads to is met under its own name first when it has one.
    std::sort(entries.begin(), entries.end());
    std::stable_partition(entries.begin(), entries.end(), [](const fs::path &entry) {
      std::error_code ignored;
      return !fs::is_symlink(fs::symlink_status(entry, ignored));
    });
    for (const auto &found : entries) {
      if (found.filename().string().front() == '.')
        continue;
      const bool link = fs::is_symlink(fs::symlink_status(found, error));
      const fs::path target = fs::canonical(found, error);
      if (error)
        continue; // a link to nothing, or an entry gone meanwhile
      if (outFolderInside_ && isBelow(target, outFolder_))
        continue; // the output folder, or a link into it
      if (link && !isBelow(target, root_)) {
        note(found, ": a symbolic link out of " + given_ + " (to " + target.string() +
                        "): left out; give its target to grade it");
        continue;
      }
      const auto status = fs::status(found, error);
      if (fs::is_directory(status)) {
        visit(found, target, viaLink || link);
      } else if (fs::is_regular_file(status) && isGradable(found)) {
        add(found, target, viaLink || link);
      }
    }
    chain_.pop_back();
  }

  // Once for each link, however many names it is reached by.
  void note(const fs::path &link, const std::string &why) {
    struct stat info {};
    if (::lstat(link.c_str(), &info) == 0 && !noted_.emplace(info.st_dev, info.st_ino).second)
      return;
    leftOut_.push_back(link.string() + why);
  }

  static bool isBelow(const fs::path &path, const fs::path &folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
  }

  void add(const fs::path &found, const fs::path &canonical, bool viaLink) {
    FoundFile file{found.string(), absoluteNormal(found), viaLink};
    const auto [place, added] = files_.emplace(canonical, file);
    if (!added && place->second.viaLink && !viaLink)
      place->second = file;
  }

  std::string given_;
  fs::path root_;
  fs::path outFolder_;
  bool outFolderInside_ = false; // else the walk never meets it
  std::map<fs::path, FoundFile> &files_;
  std::vector<std::string> &leftOut_;
  std::vector<std::pair<dev_t, ino_t>> chain_; // the folders from the root to the one walked
  std::set<std::pair<dev_t, ino_t>> noted_;
};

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
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line.front() == '#')
      continue;
    paths.push_back(line);
  }
  if (in.bad())
    throw std::runtime_error("--list " + path + ": cannot be read");
  return paths;
}

BatchInputs collectBatchItems(const std::vector<std::string> &paths, const NamingOptions &naming) {
  std::error_code error;
  const fs::path outFolder = fs::weakly_canonical(naming.outDirectory, error);
  std::vector<fs::path> folders;       // what relative names are taken from
  std::map<fs::path, FoundFile> files; // canonical path -> the path as given or found
  BatchInputs inputs;
  for (const auto &given : paths) {
    const fs::path path(given);
    // A file that is not there is an input that fails, reported with the others.
    if (!fs::is_directory(fs::status(path, error))) {
      folders.push_back(absoluteNormal(path).parent_path());
      const FoundFile file{given, absoluteNormal(path), false};
      const auto [place, added] = files.emplace(fs::weakly_canonical(path, error), file);
      if (!added && place->second.viaLink)
        place->second = file;
      continue;
    }
    folders.push_back(absoluteNormal(path));
    FolderWalk(given, outFolder, files, inputs.leftOut).run();
  }
  if (files.empty())
    throw std::runtime_error("no pictures or videos to grade in " +
                             (paths.empty() ? std::string("an empty list") : paths.front()));

  const ExtensionScope scope = extensionScope(naming.extension);
  const fs::path shared = sharedFolder(folders);
  std::vector<BatchItem> &items = inputs.items;
  for (const auto &[canonical, file] : files) {
    const fs::path relative = file.absolute.lexically_relative(shared);
    const bool renamed = !naming.extension.empty() &&
                         (scope.pictures == scope.videos || isVideoPath(file.path) == scope.videos);
    fs::path name = relative;
    name.replace_filename(relative.stem().string() + naming.suffix +
                          (renamed ? "." + naming.extension : relative.extension().string()));
    items.push_back(
        {file.path, relative.string(), (fs::path(naming.outDirectory) / name).string()});
  }
  std::sort(items.begin(), items.end(),
            [](const BatchItem &a, const BatchItem &b) { return a.relativeName < b.relativeName; });
  // A new extension can give two inputs one name (a.png and a.tif as a.exr): refused before
  // anything is graded, or one output would silently stand for both.
  std::map<std::string, const BatchItem *> byOutput;
  for (const auto &item : items) {
    const auto [found, added] = byOutput.emplace(item.output, &item);
    if (!added)
      throw std::runtime_error(found->second->input + " and " + item.input +
                               " would both be written to " + item.output +
                               ": give them other names or leave out --extension");
  }
  return inputs;
}

} // namespace rgbcurves
