// The check of a finished video before it replaces anything: the file is opened again and
// must hold the streams that were written, the video stream the frames that were encoded
// over the same duration, with the same pixel shape and field order, and its first and last
// frames must decode. Costs a pass over the
// packets and the decoding of the first frame and of the last group of pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
#include <libavutil/rational.h>
}

namespace rgbcurves {

struct WrittenVideo {
  std::vector<AVCodecID> streams; // in the order of the file's streams
  int videoIndex = -1;
  int64_t frames = 0;   // video packets written
  int64_t duration = 0; // of the video stream, from its first frame's time to its last's
  AVRational timeBase{1, 1};
  AVRational sampleAspect{0, 1}; // 0:1 for unknown, taken as square
  AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
};

// Throws "target: the written video ..." naming what differs. Returns what the file could not
// keep without being wrong (each a clause that follows "target: "), usually nothing.
std::vector<std::string> checkWrittenVideo(const std::string &path, const std::string &target,
                                           const WrittenVideo &expected);

} // namespace rgbcurves
