// Owners of FFmpeg's objects, each freed by the library's own function.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <new>

namespace rgbcurves {

// The library's close functions take the pointer's address and null it; here that is only the
// deleter's own copy. unique_ptr does not call a deleter for a null pointer.
struct InputCloser {
  void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct OutputCloser {
  void operator()(AVFormatContext *c) const {
    // Freeing the context does not close its file, so that comes first. A null pb is accepted,
    // which covers a context dropped before its file was opened or after it was closed.
    if (!(c->oformat->flags & AVFMT_NOFILE))
      avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct CodecCloser {
  void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScalerFreer {
  void operator()(SwsContext *s) const { sws_freeContext(s); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// Only the frame's shell is allocated; its picture buffers are still to be attached.
inline FramePtr newFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame)
    throw std::bad_alloc();
  return frame;
}

inline PacketPtr newPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet)
    throw std::bad_alloc();
  return packet;
}

} // namespace rgbcurves
