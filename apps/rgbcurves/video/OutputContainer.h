// The graded video's container: the encoded video stream with the source's tags, rotation and
// colour side data, and the source's other streams (audio, subtitles, data, attachments)
// copied packet for packet where the container can hold them; audio it cannot hold is
// encoded again in the container's own audio codec (Opus for WebM). What it cannot hold at
// all is listed for the command's closing note rather than dropped in silence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/rgbcurves/video/AudioTranscoder.h"

#include "apps/rgbcurves/video/LibavObjects.h"
#include "apps/rgbcurves/video/VideoCheck.h"

namespace rgbcurves {

class OutputContainer {
public:
  // path: the file to write (a temporary one); target: the name the user gave, which also
  // chooses the container.
  OutputContainer(const std::string &path, const std::string &target);

  const AVOutputFormat &format() const { return *context_->oformat; } // until finish()
  bool needsGlobalHeader() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

  // The video stream, from the opened encoder, with the source stream's metadata and side data.
  void addVideo(const AVCodecContext &encoder, const AVStream &source);
  // Every other stream of source that the container holds; the rest are listed in leftOut().
  void addCopies(const AVFormatContext &source, int sourceVideo);
  void writeHeader();

  // A packet of a source stream other than the graded video: copied, encoded again, or
  // dropped with the stream that was left out.
  void writeSource(AVPacket &packet, const AVStream &from);
  void endSources(); // the end of the source: the audio encoders' last packets
  void writeVideo(AVPacket &packet, AVRational encoderTimeBase);
  void finish(); // the trailer written and the file closed, every error reported

  const std::vector<std::string> &leftOut() const { return leftOut_; }
  const WrittenVideo &written() const { return written_; }

private:
  std::string target_;
  OutputPtr context_;
  int video_ = -1;
  std::vector<int> copies_; // output stream by source stream, -1: not copied
  std::vector<std::unique_ptr<AudioTranscoder>> transcoders_; // by source stream
  std::vector<int> transcoded_;                               // output stream by source stream
  std::vector<std::string> leftOut_;
  WrittenVideo written_;
  int64_t firstPts_ = INT64_MAX;
  int64_t lastPts_ = INT64_MIN;
};

// True when path names a video container by libavformat's own list of muxers (a single
// picture's format is none).
bool isVideoContainerPath(const std::string &path);

} // namespace rgbcurves
