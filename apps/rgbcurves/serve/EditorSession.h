// What stands behind the editor page: the effect, loaded once, the picture the server was
// started on, and every look the page sends, read by the same preset library as the command
// line. Heavy work (renders, scaled files, a video's frames) goes one at a time through a
// RenderQueue; the light requests (the session, a look's evaluation) have an effect instance
// of their own and never wait behind it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/CurvePlot.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/pictures/Picture.h"
#include "apps/rgbcurves/serve/RenderQueue.h"
#include "apps/rgbcurves/serve/ScaledCache.h"
#include "apps/rgbcurves/serve/VideoFrames.h"
#include "presets/Presets.h"

namespace rgbcurves::serve {

class EditorSession {
public:
  // sourcePath: the file as the user named it, empty for a picture made in memory (then
  // sourceName, which downloads are named after, has the extension of the type to write).
  EditorSession(std::shared_ptr<hostkit::EffectLibrary> library, ImageFile source,
                std::string sourcePath, std::string sourceName,
                std::vector<presets::Assignment> startLook);
  // A video: its frames are edited one at a time, by the number each request names, and
  // downloaded as PNG.
  EditorSession(std::shared_ptr<hostkit::EffectLibrary> library, std::unique_ptr<VideoFrames> video,
                std::string sourcePath, std::vector<presets::Assignment> startLook);
  ~EditorSession();
  EditorSession(const EditorSession &) = delete;
  EditorSession &operator=(const EditorSession &) = delete;

  // The page's starting point: the parameters as the effect defines them, the source's
  // name, size and histograms, and the starting look evaluated as evaluateLook does.
  nlohmann::json describe();

  // Scaled copies of the source kept for previews, at most this many bytes in all.
  static constexpr std::size_t kScaledBudgetBytes = std::size_t(128) << 20;

  // A look sent as the text of a JSON preset: every value it comes to, the four curves'
  // points and their samples as the effect evaluates them. Throws presets::Error.
  nlohmann::json evaluateLook(const std::string &presetText);
  // The page's look with a look file it uploaded applied on top (a JSON preset or an .acv
  // curve file, told apart by name's extension, as on the command line); name is only shown
  // in messages and never opened.
  nlohmann::json importLook(const std::string &presetText, const std::string &bytes,
                            const std::string &name);

  // The histograms of a frame, as describe gives them for the first.
  nlohmann::json histograms(int frame);

  // The source scaled to at most width pixels wide (never enlarged), graded with the look
  // unless graded is false, in 8-bit "bgra". Frames count from 0; a picture has one. Throws
  // Superseded when a newer preview is asked for while this one waits; the others that wait
  // their turn throw Busy when too many wait already.
  Picture preview(const std::string &presetText, int width, bool graded, int frame);
  // A file of the source's own type: the source graded at full size, or the scaled source
  // the previews start from. Returns the bytes and the file name to offer.
  struct Download {
    std::string bytes;
    std::string fileName;
  };
  Download gradedFile(const std::string &presetText, int frame);
  Download scaledSourceFile(int width, int frame);

  // The picker's view of the source's pixel (x, y) at full size, with the look's curves
  // (PixelProbe.h). Throws presets::Error for a pixel outside the frame.
  nlohmann::json probe(const std::string &presetText, int x, int y, int frame);
  // One NAME=VALUE item read as --set reads it: {"symbol", "value"}; throws presets::Error
  // with --set's message.
  nlohmann::json checkSetItem(const std::string &item);
  // The looks found by name (the user's folders, then the shipped ones), and one of them
  // evaluated as evaluateLook does; a name not on the list is refused, never opened.
  nlohmann::json lookNames();
  nlohmann::json namedLook(const std::string &name);

private:
  std::vector<presets::Assignment> readLook(const std::string &presetText) const;
  nlohmann::json evaluate(const std::vector<presets::Assignment> &look);
  std::shared_ptr<const Picture> scaledSource(int width);
  std::string writeToBytes(const Picture &picture, const std::string &suffix);
  void selectFrame(int frame);
  std::string downloadName(const std::string &suffix) const;

  std::shared_ptr<hostkit::EffectLibrary> library_;
  std::vector<bool> isCurvePoint_; // by index: the curves' sliders, which the page draws
  std::string scratchDirectory_;   // the session's own, for the image writer's files
  std::vector<presets::Assignment> startLook_;
  nlohmann::json firstSource_; // the source as describe gives it: its first frame's size
  Histograms firstHistograms_{};

  std::mutex lookMutex_; // the light requests'
  Grader evaluator_;

  RenderQueue renderQueue_; // the heavy work's, for everything below
  Grader grader_;
  ImageFile source_;
  std::string sourcePath_;
  std::string sourceName_;
  Histograms histograms_{};
  ScaledCache scaled_{kScaledBudgetBytes};
  std::unique_ptr<VideoFrames> video_;
  int frame_ = 0;
};

} // namespace rgbcurves::serve
