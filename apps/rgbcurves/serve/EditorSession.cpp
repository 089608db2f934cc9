/*
 * Answers the editor page's requests with JSON and picture bytes, using two instances of the
 * effect. A look's text is turned into assignments first; evaluate then runs them on evaluator_
 * under lookMutex_, while renders run them on grader_ during a turn of renderQueue_. Work on
 * pixels goes in a fixed order: take the turn, call selectFrame, then read source_, histograms_,
 * scaled_ and frame_, which describe whichever frame was selected last. The helpers scaledSource,
 * downloadName and writeToBytes take no turn themselves and rely on the caller's.
 */
#include "apps/rgbcurves/serve/EditorSession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "apps/rgbcurves/looks/Look.h"
#include "apps/rgbcurves/serve/PixelProbe.h"
#include "presets/LookLibrary.h"

namespace rgbcurves::serve {
namespace {

using nlohmann::json;

// The size covers all four channels: 4 bytes a pixel means one byte a channel, 8 means two. Any
// other size is taken as float, so a format of a new size needs a case of its own.
OIIO::TypeDesc storageType(PixelFormatCode format) {
  switch (HX_BytesPerPixel(format)) {
  case 4:
    return OIIO::TypeDesc::UINT8;
  case 8:
    return OIIO::TypeDesc::UINT16;
  default:
    return OIIO::TypeDesc::FLOAT;
  }
}

// OpenImageIO's resize filters every channel alike; alpha is not marked as such, so it is
// filtered as stored, never premultiplied.
Picture resized(const Picture &source, int width) {
  if (width >= source.width)
    return source;
  // 1920x1080 at width 500 comes to 281.25, so 281 rows. The lower bound keeps a very flat picture
  // from vanishing: 4000x1 at width 100 would round to 0 rows.
  const int height = std::max(1, int(std::lround(double(source.height) * width / source.width)));
  const OIIO::TypeDesc type = storageType(source.format);
  // The buffer wraps the source's pixels without copying them, so source must outlive it. The
  // constructor wants a non-const pointer, but the resize only reads from here.
  const OIIO::ImageBuf from(OIIO::ImageSpec(source.width, source.height, 4, type),
                            const_cast<uint8_t *>(source.pixels.data()));
  OIIO::ImageBuf to(OIIO::ImageSpec(width, height, 4, type));
  if (!OIIO::ImageBufAlgo::resize(to, from))
    throw std::runtime_error("cannot scale the picture: " + to.geterror());
  Picture result(width, height, source.format);
  to.get_pixels(OIIO::ROI::All(), type, result.pixels.data());
  return result;
}

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold. "Look.ACV" gives ".acv"; a name without an extension gives an empty string.
std::string lowercaseExtension(const std::string &name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

// A video frame as a picture file of its depth would hold it, for the image writer: RGB.
ImageFile frameImage(VideoFrames &video, int frame) {
  ImageFile image;
  image.picture = video.frame(frame);
  image.spec = OIIO::ImageSpec(image.picture.width, image.picture.height, 3,
                               video.deep() ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8);
  return image;
}

json histogramsJson(const Histograms &histograms) {
  json result = json::object();
  for (int c = 0; c < presets::kCurveCount; ++c)
    result[presets::kCurveNames[size_t(c)]] = histograms[size_t(c)];
  return result;
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here.
// library_ has to stay ahead of evaluator_ and grader_, since the parameter has been moved from by
// then, and source_ ahead of histograms_, which is computed from it.
EditorSession::EditorSession(std::shared_ptr<hostkit::EffectLibrary> library, ImageFile source,
                             std::string sourcePath, std::string sourceName,
                             std::vector<presets::Assignment> startLook)
    : library_(std::move(library)), startLook_(std::move(startLook)), evaluator_(library_),
      grader_(library_), source_(std::move(source)), sourcePath_(std::move(sourcePath)),
      sourceName_(std::move(sourceName)), histograms_(histogramsOf(source_.picture)) {
  const auto &params = grader_.parameters();
  // One entry more than there are parameters, so that an index equal to their count still fits.
  // evaluate looks parameters up here to leave curve points out of its plain values, as they are
  // returned with the curves.
  isCurvePoint_.assign(params.size() + 1, false);
  for (int c = 0; c < presets::kCurveCount; ++c)
    for (int n = 0; n < presets::kPointsPerCurve; ++n)
      for (bool y : {false, true})
        isCurvePoint_[size_t(presets::curvePointIndex(presets::Curve(c), n, y, params))] = true;
  // Copies for describe, which holds lookMutex_ but no render turn and so must not read source_ or
  // histograms_ while selectFrame may be replacing them.
  firstSource_ = {{"name", sourceName_},
                  {"path", sourcePath_},
                  {"width", source_.picture.width},
                  {"height", source_.picture.height},
                  {"frames", 1}};
  firstHistograms_ = histograms_;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "rgbcurves-serve-XXXXXX").string();
  // mkdtemp creates the directory and writes its final name over the X's in place, so pattern
  // holds the real path afterwards.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a scratch directory in " +
                             std::filesystem::temp_directory_path().string());
  scratchDirectory_ = pattern;
}

// The first frame is decoded while video is still owned by the parameter; it moves into video_
// only in the body. Frame 0 matches the initial frame_, so a first request for it decodes nothing
// again. sourcePath is copied rather than moved because another argument of the same call reads
// it.
EditorSession::EditorSession(std::shared_ptr<hostkit::EffectLibrary> library,
                             std::unique_ptr<VideoFrames> video, std::string sourcePath,
                             std::vector<presets::Assignment> startLook)
    : EditorSession(std::move(library), frameImage(*video, 0), sourcePath,
                    std::filesystem::path(sourcePath).filename().string(), std::move(startLook)) {
  video_ = std::move(video);
  firstSource_["frames"] = video_->frameCount();
  firstSource_["frameRate"] = video_->frameRate();
}

EditorSession::~EditorSession() {
  // The overload taking an error code reports a failed removal instead of throwing, and an
  // exception leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory_, ignored);
}

json EditorSession::describe() {
  std::lock_guard lock(lookMutex_);
  return {{"source", firstSource_},
          {"parameters", json::parse(presets::parametersToJson(evaluator_.parameters()))},
          {"histograms", histogramsJson(firstHistograms_)},
          {"look", evaluate(startLook_)}};
}

json EditorSession::histograms(int frame) {
  const auto turn = renderQueue_.enter(RenderQueue::Kind::other);
  // The JSON is built before turn is destroyed, so no other request can switch frames halfway
  // through.
  selectFrame(frame);
  return histogramsJson(histograms_);
}

// Needs the caller's render turn. A video of 10 frames accepts 0 to 9, a picture only 0.
void EditorSession::selectFrame(int frame) {
  const int count = video_ ? video_->frameCount() : 1;
  if (frame < 0 || frame >= count)
    throw presets::Error("frame " + std::to_string(frame) + " is out of range: expected 0 to " +
                         std::to_string(count - 1));
  if (!video_ || frame == frame_)
    return;
  // If decoding throws, source_ and frame_ are untouched and still agree. scaled_ is keyed by
  // width alone, so it must be emptied here, or a preview would show the previous frame's pixels.
  source_ = frameImage(*video_, frame);
  histograms_ = histogramsOf(source_.picture);
  scaled_.clear();
  frame_ = frame;
}

// Reads frame_, so for a video it must be called in the same turn as selectFrame. "my clip.mov" at
// frame 12 with "-graded" gives "my_clip-frame12-graded.png"; the picture "photo.tif" gives
// "photo-graded.tif".
std::string EditorSession::downloadName(const std::string &suffix) const {
  const std::filesystem::path name(sourceName_);
  std::string result =
      video_ ? name.stem().string() + "-frame" + std::to_string(frame_) + suffix + ".png"
             : name.stem().string() + suffix + name.extension().string();
  // It goes into a header: only characters that need no quoting there.
  for (char &c : result)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
      c = '_';
  return result;
}

// The parameters' definitions are fixed once the effect has started: any thread may read
// them, so a look is read before its work waits for a turn.
std::vector<presets::Assignment> EditorSession::readLook(const std::string &presetText) const {
  return presets::readJsonPreset(presetText, "look", grader_.parameters());
}

json EditorSession::evaluateLook(const std::string &presetText) {
  // Parsed against grader_'s parameters but applied to evaluator_: both are built from the same
  // library_, so an index means the same parameter in each.
  const auto look = readLook(presetText);
  std::lock_guard lock(lookMutex_);
  return evaluate(look);
}

json EditorSession::importLook(const std::string &presetText, const std::string &bytes,
                               const std::string &name) {
  auto look = readLook(presetText);
  const auto &params = grader_.parameters();
  const std::string extension = lowercaseExtension(name);
  std::vector<presets::Assignment> file;
  if (extension == ".json")
    file = presets::readJsonPreset(bytes, name, params);
  else if (extension == ".acv")
    file = presets::readCurveFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), name, params);
  else
    throw presets::Error(name + ": expected a JSON preset (.json) or a curve file (.acv)");
  // The file's assignments go after the page's own, which is what puts them on top.
  look.insert(look.end(), file.begin(), file.end());
  std::lock_guard lock(lookMutex_);
  return evaluate(look);
}

// The caller holds lookMutex_ throughout, because the look set on evaluator_ has to stay in place
// until its values are read back. The curves are sampled separately, from library_ and the look
// itself.
json EditorSession::evaluate(const std::vector<presets::Assignment> &look) {
  evaluator_.setLook(look);
  const auto &params = evaluator_.parameters();
  json values = json::object();
  for (const auto &p : params)
    if (p.hasValue() && !isCurvePoint_[size_t(p.index)])
      values[p.symbol] = evaluator_.host().value(p.index);
  const CurveSamples samples = sampleCurves(library_, look);
  json curves = json::object();
  for (int c = 0; c < presets::kCurveCount; ++c) {
    json points = json::array();
    for (const auto &point : samples.points[size_t(c)])
      points.push_back({point.x, point.y});
    curves[presets::kCurveNames[size_t(c)]] = {{"points", points},
                                               {"samples", samples.values[size_t(c)]}};
  }
  return {{"values", values}, {"curves", curves}};
}

// The source itself at its own width (not a copy): it stays as it is while the turn lasts.
std::shared_ptr<const Picture> EditorSession::scaledSource(int width) {
  // A width of 0 or less becomes 1, and 5000 on a source 1920 wide becomes 1920, which returns the
  // source itself below.
  width = std::clamp(width, 1, source_.picture.width);
  if (width == source_.picture.width)
    return std::shared_ptr<const Picture>(std::shared_ptr<const Picture>(), &source_.picture);
  auto found = scaled_.find(width);
  if (!found) {
    found = std::make_shared<const Picture>(resized(source_.picture, width));
    scaled_.keep(width, found);
  }
  return found;
}

Picture EditorSession::preview(const std::string &presetText, int width, bool graded, int frame) {
  // Parsing before the turn lets a bad look fail without queueing. With graded false the text is
  // not read at all, so even a malformed one is accepted.
  const auto look = graded ? readLook(presetText) : std::vector<presets::Assignment>{};
  const auto turn = renderQueue_.enter(RenderQueue::Kind::preview);
  selectFrame(frame);
  const auto scaled = scaledSource(width);
  if (!graded)
    return convertPicture(*scaled, kPixelFormatBGRA_8);
  grader_.setLook(look);
  grader_.setPixelAspect(source_.pixelAspect);
  // Grading runs at the source's own depth and the reduction to 8 bits comes last, so the effect
  // does not work on already rounded values.
  return convertPicture(grader_.grade(*scaled, scaled->format), kPixelFormatBGRA_8);
}

// Needs the caller's turn: the scratch file has the same fixed name for every download, and two
// writers at once would overwrite each other. A file left by a failed write goes with the
// directory in the destructor.
std::string EditorSession::writeToBytes(const Picture &picture, const std::string &suffix) {
  // The writer picks the file type by the extension: the download's own.
  const std::string extension = std::filesystem::path(downloadName(suffix)).extension().string();
  const std::string path =
      (std::filesystem::path(scratchDirectory_) / ("download" + extension)).string();
  writeImage(path, picture, source_);
  std::string bytes = readAll(path);
  std::filesystem::remove(path);
  return bytes;
}

EditorSession::Download EditorSession::gradedFile(const std::string &presetText, int frame) {
  const auto look = readLook(presetText);
  const auto turn = renderQueue_.enter(RenderQueue::Kind::other);
  selectFrame(frame);
  grader_.setLook(look);
  grader_.setPixelAspect(source_.pixelAspect);
  const Picture graded = grader_.grade(source_.picture, source_.picture.format);
  return {writeToBytes(graded, "-graded"), downloadName("-graded")};
}

EditorSession::Download EditorSession::scaledSourceFile(int width, int frame) {
  const auto turn = renderQueue_.enter(RenderQueue::Kind::other);
  selectFrame(frame);
  const auto scaled = scaledSource(width);
  // Named after the width actually produced, not the one asked for: 5000 on a source 1920 wide
  // gives "-1920".
  const std::string suffix = std::string("-") + std::to_string(scaled->width);
  return {writeToBytes(*scaled, suffix), downloadName(suffix)};
}

json EditorSession::probe(const std::string &presetText, int x, int y, int frame) {
  const auto look = readLook(presetText);
  // The full-size frame is the heavy work's: the probe takes its turn (one pixel, quickly).
  const auto turn = renderQueue_.enter(RenderQueue::Kind::other);
  selectFrame(frame);
  const Picture &picture = source_.picture;
  if (x >= picture.width || y >= picture.height)
    throw presets::Error("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                         ") is outside the " + std::to_string(picture.width) + "x" +
                         std::to_string(picture.height) + " frame");
  // This leaves grader_ set to the master curve's points alone, not to look. Renders are
  // unaffected because preview and gradedFile set their own look before they grade.
  return probePixel(grader_, look, picture, x, y);
}

// Only parses the item and sets nothing on the effect. The symbol returned is the effect's own,
// found by the parsed index.
json EditorSession::checkSetItem(const std::string &item) {
  std::lock_guard lock(lookMutex_);
  const presets::Assignment assignment = presets::parseSetItem(item, evaluator_.parameters());
  return {{"symbol", evaluator_.host().parameter(assignment.index).symbol},
          {"value", assignment.value}};
}

json EditorSession::lookNames() {
  return presets::lookNames(lookFolders());
}

json EditorSession::namedLook(const std::string &name) {
  const auto folders = lookFolders();
  const auto names = presets::lookNames(folders);
  // The name must equal a listed one before findLook may turn it into a path, so something like
  // "../x" that is not listed stops here. The message repeats at most 64 characters of it.
  if (std::find(names.begin(), names.end(), name) == names.end())
    throw presets::Error("no look named \"" + name.substr(0, 64) + "\"");
  const std::string path = presets::findLook(name, folders);
  // The file is read before the lock is taken, so a slow disk does not hold up other evaluations.
  const auto look = presets::readPresetFile(path, grader_.parameters());
  std::lock_guard lock(lookMutex_);
  return evaluate(look);
}

} // namespace rgbcurves::serve
