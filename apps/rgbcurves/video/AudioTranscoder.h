// An audio stream that the output container cannot hold as it is (AAC into WebM), decoded and
// encoded again in the container's own audio codec (Opus for WebM), at a rate and in a sample
// format that encoder takes, with the source's channels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/rgbcurves/video/LibavObjects.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace rgbcurves {

class AudioTranscoder {
public:
  // Throws naming target when the source cannot be decoded or the encoder not opened.
  AudioTranscoder(const AVStream &source, const AVCodec &codec, bool globalHeader,
                  const std::string &target);

  const AVCodecContext &encoder() const { return *encoder_; }
  // One packet of the source stream (nullptr: the end); each encoded packet, in the
  // encoder's time base, goes to write.
  void send(const AVPacket *packet, const std::function<void(AVPacket &)> &write);

private:
  void encodeQueued(bool all, const std::function<void(AVPacket &)> &write);
  void encode(AVFrame *frame, const std::function<void(AVPacket &)> &write);

  std::string target_;
  CodecPtr decoder_;
  CodecPtr encoder_;
  std::unique_ptr<SwrContext, void (*)(SwrContext *)> resampler_;
  std::unique_ptr<AVAudioFifo, void (*)(AVAudioFifo *)> queue_;
  int64_t samplesSent_ = 0;
};

// The encoder for a container's own audio codec, or nullptr when it has none or none is here.
const AVCodec *containerAudioEncoder(const AVOutputFormat &container);

} // namespace rgbcurves
