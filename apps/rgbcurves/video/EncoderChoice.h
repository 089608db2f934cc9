// Which encoder a graded video gets, and how it is set up: from the output container and the
// source, with the user's choices over the defaults. The container is asked what it holds.
//
// Defaults: ProRes sources stay ProRes with their profile, HEVC sources stay HEVC (tagged
// hvc1 where the container has tags), everything else becomes H.264 (tagged avc1) where the
// container holds it, else the container's own video codec (VP9 for WebM, GIF for .gif).
#pragma once

#include <optional>
#include <string>

#include "apps/rgbcurves/video/LibavObjects.h"

namespace rgbcurves {

struct EncoderRequest {
  std::string name;       // empty: the default above
  std::optional<int> crf; // constant quality, for the encoders that have it
  std::string preset;     // the encoder's speed preset (x264/x265 names, VP9 deadline)
  int64_t bitRate = 0;    // bits per second; 0: quality-driven
  bool verbose = false;   // the encoder's own messages on stderr
};

struct EncoderChoice {
  const AVCodec *codec = nullptr;
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  unsigned codecTag = 0; // 0: the container's own
  int profile = FF_PROFILE_UNKNOWN;
};

// Throws a one-line message naming output when the request cannot be met (an unknown
// encoder, or one the container cannot hold).
EncoderChoice chooseEncoder(const EncoderRequest &request, const AVOutputFormat &container,
                            const AVCodecParameters &source, AVPixelFormat decoded,
                            const std::string &output);

// Sets the request's quality, speed and bit rate, and the quiet defaults, on an encoder
// context about to be opened; a setting the encoder does not have is an error.
void applyEncoderSettings(AVCodecContext &encoder, AVDictionary **options,
                          const EncoderRequest &request, const EncoderChoice &choice);

// Whether the container can hold a stream of this codec, by libavformat's own tables.
bool containerHolds(const AVOutputFormat &container, AVCodecID codec);

// Bits per second from "8000000", "8000k" or "8M"; throws on anything else.
int64_t parseBitRate(const std::string &text);

} // namespace rgbcurves
