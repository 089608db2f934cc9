/*
 * Opens a video with libav and decodes single frames of it by number into BGRA pictures. The
 * constructor finds the stream, opens its decoder and settles the rate, start and time base, with
 * which frame() and indexOf() turn frame numbers into timestamps and back. Each frame() call
 * seeks, flushes, decodes forward and converts. It works on the one shared decoder, packet and
 * pair of frames, so calls must not overlap.
 */
#include "apps/rgbcurves/serve/VideoFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <stdexcept>

#include "apps/rgbcurves/video/BgraScaler.h"
#include "apps/rgbcurves/video/FileUrl.h"
#include "apps/rgbcurves/video/LibavErrors.h"

namespace rgbcurves::serve {
struct VideoFrames::Decoder {
  std::string path;
  AVFormatContext *format = nullptr;
  AVCodecContext *codec = nullptr;
  AVPacket *packet = nullptr;
  AVFrame *decoded = nullptr;
  AVFrame *held = nullptr; // the latest frame before the one asked for
  int stream = -1;
  AVRational timeBase{1, 1};
  AVRational rate{25, 1};
  int64_t start = 0;
  int count = 1;
  bool deep = false;

  // The libav free functions accept pointers that are still null, so a constructor that throws
  // halfway releases just what it had opened.
  ~Decoder() {
    av_frame_free(&decoded);
    av_frame_free(&held);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  void check(int code, const std::string &what) const {
    if (code < 0)
      throw std::runtime_error(path + ": " + what + ": " + libavErrorText(code));
  }

  // The frame number of a presentation time.
  int64_t indexOf(int64_t pts) const {
    // Rounding to the nearest absorbs timestamps cut to a coarse time base: at 30 fps in units of
    // 1/1000, frame 1 has pts 33, which gives 0.99 and so 1.
    return std::llround(double(pts - start) * av_q2d(timeBase) * av_q2d(rate));
  }

  Picture convert(const AVFrame &frame) const {
    const auto from = AVPixelFormat(frame.format);
    const AVPixelFormat to = deep ? AV_PIX_FMT_BGRA64LE : AV_PIX_FMT_BGRA;
    // Built from the frame's own size, format and colour tags on each call, so nothing is carried
    // over from an earlier frame.
    const ScalerPtr scaler =
        makeBgraScaler(frame.width, frame.height, from, to, frame.colorspace, frame.color_range);
    Picture picture(frame.width, frame.height, deep ? kPixelFormatBGRA_16 : kPixelFormatBGRA_8);
    uint8_t *planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {picture.rowBytes(), 0, 0, 0};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return picture;
  }
};

VideoFrames::VideoFrames(const std::string &path) : decoder_(std::make_unique<Decoder>()) {
  Decoder &d = *decoder_;
  d.path = path;
  d.check(avformat_open_input(&d.format, fileUrl(path).c_str(), nullptr, nullptr),
          "cannot open the video");
  d.check(avformat_find_stream_info(d.format, nullptr), "cannot read the video's streams");
  const AVCodec *codec = nullptr;
  d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  // The search returns a stream index or a negative error, so the same check serves before the
  // index is used.
  d.check(d.stream, "no video stream");
  AVStream *stream = d.format->streams[d.stream];
  d.codec = avcodec_alloc_context3(codec);
  d.packet = av_packet_alloc();
  d.decoded = av_frame_alloc();
  d.held = av_frame_alloc();
  if (!d.codec || !d.packet || !d.decoded || !d.held)
    throw std::bad_alloc();
  d.check(avcodec_parameters_to_context(d.codec, stream->codecpar), "cannot decode the video");
  // 0 lets libav choose the number of threads; it has to be set before the codec is opened.
  d.codec->thread_count = 0;
  d.check(avcodec_open2(d.codec, codec, nullptr), "cannot decode the video");

  d.timeBase = stream->time_base;
  const AVRational rate = av_guess_frame_rate(d.format, stream, nullptr);
  // When the rate cannot be guessed, the default of 25 fps stays, so the divisions by the rate
  // remain valid.
  if (rate.num > 0 && rate.den > 0)
    d.rate = rate;
  d.start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  // indexOf() subtracts the start, so it is added to the duration first: 900000 ticks of 1/90000
  // at 25 fps give 250 frames.
  if (stream->nb_frames > 0)
    d.count = int(std::min<int64_t>(stream->nb_frames, 1 << 30));
  else if (stream->duration != AV_NOPTS_VALUE)
    d.count = int(std::max<int64_t>(1, d.indexOf(d.start + stream->duration)));
  else if (d.format->duration != AV_NOPTS_VALUE)
    d.count = int(std::max<int64_t>(
        1, std::llround(double(d.format->duration) / AV_TIME_BASE * av_q2d(d.rate))));
  const AVPixFmtDescriptor *pixels = av_pix_fmt_desc_get(d.codec->pix_fmt);
  d.deep = pixels && pixels->comp[0].depth > 8;
}

VideoFrames::~VideoFrames() = default;

int VideoFrames::frameCount() const {
  return decoder_->count;
}

double VideoFrames::frameRate() const {
  return av_q2d(decoder_->rate);
}

bool VideoFrames::deep() const {
  return decoder_->deep;
}

Picture VideoFrames::frame(int index) {
  Decoder &d = *decoder_;
  // From the key frame at or before the one asked for, decoding forward to it.
  const int64_t target = d.start + av_rescale_q(index, av_inv_q(d.rate), d.timeBase);
  // At 25 fps in units of 1/90000, frame 50 has its target 180000 ticks after the start. The seek
  // may land well before that, hence the decoding loop.
  d.check(av_seek_frame(d.format, d.stream, target, AVSEEK_FLAG_BACKWARD), "cannot seek");
  // Drops frames buffered at the old position and ends the draining state that an earlier call may
  // have left behind.
  avcodec_flush_buffers(d.codec);
  av_frame_unref(d.held);
  bool draining = false;
  for (;;) {
    // Output is taken before more input is sent, so a packet goes in only once the decoder has
    // asked for one with EAGAIN.
    const int received = avcodec_receive_frame(d.codec, d.decoded);
    if (received == 0) {
      const int64_t pts = d.decoded->best_effort_timestamp;
      // Testing for at or past the index, not equality, lets a gap in the timestamps yield the
      // next frame instead of running to the end.
      if (pts == AV_NOPTS_VALUE || d.indexOf(pts) >= index) {
        Picture picture = d.convert(*d.decoded);
        av_frame_unref(d.decoded);
        return picture;
      }
      // Moving a reference overwrites its destination, so the previously held frame must be
      // released first.
      av_frame_unref(d.held);
      av_frame_move_ref(d.held, d.decoded);
      continue;
    }
    if (received == AVERROR_EOF)
      break;
    if (received != AVERROR(EAGAIN))
      d.check(received, "cannot decode frame " + std::to_string(index));
    if (draining)
      break;
    const int read = av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) {
      // The null packet makes the decoder give out the frames it was holding back for reordering,
      // after which it reports the end.
      draining = true;
      d.check(avcodec_send_packet(d.codec, nullptr), "cannot decode the video");
      continue;
    }
    d.check(read, "cannot read the video");
    if (d.packet->stream_index == d.stream)
      d.check(avcodec_send_packet(d.codec, d.packet), "cannot decode the video");
    av_packet_unref(d.packet);
  }
  // Still empty when the stream ended without one decoded frame after the seek.
  if (!d.held->data[0])
    throw std::runtime_error(d.path + ": no frame " + std::to_string(index) + " in the video");
  return d.convert(*d.held);
}

} // namespace rgbcurves::serve
