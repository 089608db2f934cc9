/*
 * Reads a video, runs its frames through the grading effect and writes a new video file. The
 * calling thread reads packets, decodes, encodes and muxes, while a pool of workers, each with its
 * own effect and scalers, converts and grades the frames in between. A queue of futures joins the
 * two sides and gives the frames back in decode order. The order of steps is fixed: the input sets
 * up the encoder, the opened encoder fills the layout, and the workers copy that layout. Failures
 * travel as exceptions, and the output is committed only once it has been closed without error.
 */
#include "apps/rgbcurves/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "apps/rgbcurves/Grader.h"
#include "apps/rgbcurves/OutputFile.h"
#include "apps/rgbcurves/Progress.h"
#include "apps/rgbcurves/WorkerPool.h"

namespace rgbcurves {
namespace {

// ---- Owners of the libraries' objects ----

struct InputCloser {
  // The library nulls the pointer it is given, which here is only the deleter's own copy.
  void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct OutputCloser {
  void operator()(AVFormatContext *c) const {
    // Freeing the context doesn't close its file. After run() has closed the file itself, pb is
    // null and this close does nothing.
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

// The libraries explain a failure in their log rather than in its code ("Invalid argument");
// the last such line is kept, unprinted, to complete the one line of the error message.
std::mutex gLogMutex;
// Guarded by gLogMutex, since the libraries can log from their own threads and from the grading
// threads.
std::string gLastLogLine;

void keepLastLogLine(void *, int level, const char *format, va_list arguments) {
  // FFmpeg's levels fall as severity rises, so this drops warnings and anything milder.
  if (level > AV_LOG_ERROR)
    return;
  char line[512];
  // Cuts a longer message at 511 characters and still ends it with a zero.
  std::vsnprintf(line, sizeof line, format, arguments);
  std::string text(line);
  // Log messages usually end in a newline, which would break the one-line error text.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  std::lock_guard lock(gLogMutex);
  gLastLogLine = text;
}

// Hands over the line and leaves an empty one, so a message can explain one failure at most.
std::string takeLastLogLine() {
  std::lock_guard lock(gLogMutex);
  return std::exchange(gLastLogLine, {});
}

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Throws when code is negative, as FFmpeg's errors are, with the kept log line as the reason or
// the code's own text when nothing was logged.
void check(int code, const std::string &what) {
  // Taken on success too: a line logged by a call that succeeded must not later explain an
  // unrelated failure.
  const std::string logged = takeLastLogLine();
  if (code < 0)
    throw std::runtime_error(what + ": " + (logged.empty() ? errorText(code) : logged));
}

FramePtr newFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame)
    throw std::bad_alloc();
  return frame;
}

// ---- The pictures the effect sees ----

// How decoded frames meet the effect: as 8-bit or 16-bit BGRA, by the source's depth, in
// the full range, with the source's YUV matrix undone exactly as the encoder will redo it.
struct Layout {
  // Must describe the same memory as hostFormat, since the scalers write and read the pictures the
  // effect is given; change the two together.
  AVPixelFormat working = AV_PIX_FMT_BGRA; // what the scalers produce and take
  PixelFormatCode hostFormat = kPixelFormatBGRA_8;
  AVPixelFormat encoded = AV_PIX_FMT_NONE;
  AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  int width = 0;
  int height = 0;
  // The clock of presentation times, for timelines.
  AVRational timeBase{1, 1};
  // In units of timeBase; when the stream gives none, grade() counts from 0.
  int64_t startPts = AV_NOPTS_VALUE;
  // 0 when the input's rate is unknown.
  double frameRate = 0;
};

// Picks the swscale matrix for a stream's tag. The height matters only in the default case, which
// also takes tags not listed: 1280x720 gets BT.709, 720x576 gets BT.601.
int swsColorSpace(AVColorSpace space, int height) {
  switch (space) {
  case AVCOL_SPC_BT709:
    return SWS_CS_ITU709;
  case AVCOL_SPC_FCC:
    return SWS_CS_FCC;
  case AVCOL_SPC_SMPTE240M:
    return SWS_CS_SMPTE240M;
  case AVCOL_SPC_BT2020_NCL:
  case AVCOL_SPC_BT2020_CL:
    return SWS_CS_BT2020;
  case AVCOL_SPC_BT470BG:
  case AVCOL_SPC_SMPTE170M:
    return SWS_CS_ITU601;
  default:
    // Untagged: what players assume, BT.709 for HD and BT.601 below it.
    return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

// Needs three components, so grey formats don't count as YUV and makeScaler() treats them as full
// range.
bool isYuv(AVPixelFormat format) {
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
  return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

// A scaler between a decoded or encoded format and the working BGRA, matrix and range set.
ScalerPtr makeScaler(const Layout &layout, AVPixelFormat from, AVPixelFormat to,
                     AVColorRange yuvRange) {
  // Both sides have the same size, so only the pixel format changes, apart from chroma planes that
  // are stored smaller.
  ScalerPtr scaler(sws_getContext(
      layout.width, layout.height, from, layout.width, layout.height, to,
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT,
      nullptr, nullptr, nullptr));
  if (!scaler)
    throw std::runtime_error(std::string("cannot convert video frames from ") +
                             av_get_pix_fmt_name(from) + " to " + av_get_pix_fmt_name(to));
  const int *matrix = sws_getCoefficients(swsColorSpace(layout.colorSpace, layout.height));
  // An unspecified range counts as limited.
  const bool yuvFull = yuvRange == AVCOL_RANGE_JPEG;
  // A YUV side keeps its own matrix and range; the BGRA side is full range.
  const bool fromYuv = isYuv(from);
  const bool toYuv = isYuv(to);
  // The last three values are neutral: no brightness offset, and contrast and saturation of 1.0 in
  // 16.16 fixed point (1 << 16).
  sws_setColorspaceDetails(scaler.get(), matrix, fromYuv ? yuvFull : 1, matrix, toYuv ? yuvFull : 1,
                           0, 1 << 16, 1 << 16);
  return scaler;
}

// One grading thread: its own effect instance and scalers.
struct FrameWorker {
  FrameWorker(const VideoJob &job, const Layout &layout, HostRatio pixelAspect)
      : grader(job.library), layout(layout),
        effectFormat(job.format ? job.format : layout.hostFormat), look(job.look),
        timeline(job.timeline) {
    // Without a timeline the look holds for the whole video and is set once; with one, grade()
    // sets it anew for each frame.
    if (!timeline)
      grader.setLook(look);
    grader.setPixelAspect(pixelAspect);
  }

  // Converts the decoded frame to BGRA, grades it and converts it to the encoder's format in a new
  // frame. It runs on a pool thread and changes only this worker's members, so frames can be
  // graded side by side.
  FramePtr grade(const AVFrame &decoded) {
    // The scalers and the encoder are set up for one size, so a frame of another size can't be
    // taken on.
    if (decoded.width != layout.width || decoded.height != layout.height)
      throw std::runtime_error("the video changes size from " + std::to_string(layout.width) + "x" +
                               std::to_string(layout.height) + " to " +
                               std::to_string(decoded.width) + "x" +
                               std::to_string(decoded.height) + " within the stream");
    const auto format = AVPixelFormat(decoded.format);
    // Built on the first frame and again if the decoder changes its pixel format midway. The
    // scaler back depends on the layout alone and is built once.
    if (!toWorking || format != decodedFormat) {
      toWorking = makeScaler(layout, format, layout.working, layout.range);
      decodedFormat = format;
    }
    if (!fromWorking)
      fromWorking = makeScaler(layout, layout.working, layout.encoded, layout.range);

    Picture picture(layout.width, layout.height, layout.hostFormat);
    // BGRA is packed into a single plane, so the other three entries stay empty.
    uint8_t *planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {picture.rowBytes(), 0, 0, 0};
    sws_scale(toWorking.get(), decoded.data, decoded.linesize, 0, layout.height, planes, strides);

    if (timeline) {
      const int64_t start = layout.startPts == AV_NOPTS_VALUE ? 0 : layout.startPts;
      // With a time base of 1/90000 and a start of 3600, a pts of 183600 gives 180000 / 90000 = 2
      // seconds.
      const double seconds = double(decoded.pts - start) * av_q2d(layout.timeBase);
      auto values = timeline->valuesAt(seconds, layout.frameRate);
      // The look goes after the timeline's values because it is meant to apply over them.
      values.insert(values.end(), look.begin(), look.end());
      grader.setLook(values);
    }
    // The scaler below reads the result as layout.working, so the graded picture has to come back
    // in hostFormat even when effectFormat differs.
    const Picture graded = grader.grade(picture, effectFormat);

    FramePtr out = newFrame();
    out->format = layout.encoded;
    out->width = layout.width;
    out->height = layout.height;
    // Sizes the planes from the format, width and height, which must therefore be set first.
    check(av_frame_get_buffer(out.get(), 0), "cannot allocate a video frame");
    const uint8_t *source[4] = {graded.pixels.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {graded.rowBytes(), 0, 0, 0};
    sws_scale(fromWorking.get(), source, sourceStrides, 0, layout.height, out->data, out->linesize);
    // Needs no rescaling, as the encoder's time base is that of the input stream.
    out->pts = decoded.pts;
    out->pkt_duration = decoded.pkt_duration;
    out->sample_aspect_ratio = decoded.sample_aspect_ratio;
    // Range and matrix are the ones the scaler was built with, so the tags match the pixels.
    out->color_range = layout.range;
    out->colorspace = layout.colorSpace;
    out->color_primaries = decoded.color_primaries;
    out->color_trc = decoded.color_trc;
    return out;
  }

  Grader grader;
  Layout layout;
  PixelFormatCode effectFormat;
  std::vector<presets::Assignment> look;
  std::shared_ptr<const presets::Timeline> timeline;
  ScalerPtr toWorking;
  ScalerPtr fromWorking;
  AVPixelFormat decodedFormat = AV_PIX_FMT_NONE;
};

// ---- The encoder ----

const AVCodec *findEncoder(const std::string &name) {
  if (name.empty()) {
    if (const AVCodec *x264 = avcodec_find_encoder_by_name("libx264"))
      return x264;
    if (const AVCodec *h264 = avcodec_find_encoder(AV_CODEC_ID_H264))
      return h264;
    throw std::runtime_error("no H.264 encoder is available: choose one with --encoder NAME "
                             "(ffmpeg -encoders lists them)");
  }
  const AVCodec *codec = avcodec_find_encoder_by_name(name.c_str());
  // The lookup by name also finds audio and subtitle encoders, hence the check of the type.
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
    throw std::runtime_error("unknown video encoder \"" + name +
                             "\": expected a name that ffmpeg -encoders lists, such as libx264 "
                             "or ffv1");
  return codec;
}

// Chooses the encoder's pixel format: the decoded one where the encoder takes it, otherwise the
// closest one it lists.
AVPixelFormat encodedFormat(const AVCodec *codec, AVPixelFormat decoded) {
  // With no list there is nothing to choose from, so the decoded format is tried as it is.
  if (!codec->pix_fmts)
    return decoded;
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoded);
  // Tells the search whether losing an alpha channel would count as a loss.
  const int alpha = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA) ? 1 : 0;
  for (const AVPixelFormat *f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == decoded)
      return decoded;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, decoded, alpha, nullptr);
}

// Takes the container's own count, or else duration times rate: 10 s is 10,000,000 in AV_TIME_BASE
// units, and at 25 frames per second that gives 250. It returns 0 when neither is known. The
// number only feeds the progress display.
int64_t estimateFrameCount(const AVFormatContext &input, const AVStream &stream) {
  if (stream.nb_frames > 0)
    return stream.nb_frames;
  const AVRational rate = stream.avg_frame_rate;
  if (input.duration > 0 && rate.num > 0 && rate.den > 0)
    return av_rescale_q(input.duration, AV_TIME_BASE_Q, av_inv_q(rate));
  return 0;
}

// ---- The whole run ----

class VideoGrader {
public:
  // Keeps a reference to job, which must outlive this object.
  explicit VideoGrader(const VideoJob &job) : job_(job), output_(job.output) {}

  void run() {
    codec_ = findEncoder(job_.encoder); // a wrong name fails before any work
    openInput();
    openOutput();
    transcode();
    // Comes after transcode() has flushed the encoder, since no packet can follow the trailer.
    check(av_write_trailer(out_.get()), job_.output + ": cannot finish the file");
    // Closed here rather than left to OutputCloser because the last buffered bytes are written
    // now, and a full disk would show only in this result.
    if (!(out_->oformat->flags & AVFMT_NOFILE))
      check(avio_closep(&out_->pb), job_.output + ": cannot write the file");
    // Lets go of the output context before commit() deals with the finished file.
    out_.reset();
    output_.commit();
  }

private:
  void openInput() {
    std::error_code error;
    // Checked first to give a plain message; passing error keeps the lookup itself from throwing.
    if (!std::filesystem::exists(job_.input, error))
      throw std::runtime_error(job_.input + ": no such file");
    AVFormatContext *raw = nullptr;
    check(avformat_open_input(&raw, job_.input.c_str(), nullptr, nullptr),
          job_.input + ": cannot read the video");
    // Handed over only after success: on failure the library has already freed the context.
    in_.reset(raw);
    check(avformat_find_stream_info(in_.get(), nullptr), job_.input + ": cannot read the video");
    const AVCodec *codec = nullptr;
    // Returns the stream's index or a negative error, and also finds the decoder. A stream without
    // a decoder gets its own message below.
    videoIndex_ = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex_ < 0 || !codec)
      throw std::runtime_error(job_.input + ": " +
                               (videoIndex_ == AVERROR_DECODER_NOT_FOUND
                                    ? "no decoder for its video stream"
                                    : "holds no video stream"));
    const AVStream *stream = in_->streams[videoIndex_];
    decoder_.reset(avcodec_alloc_context3(codec));
    check(avcodec_parameters_to_context(decoder_.get(), stream->codecpar),
          job_.input + ": cannot set up the decoder");
    // Tells the decoder the unit of the packets' timestamps.
    decoder_->pkt_timebase = stream->time_base;
    // 0 lets the library choose the number of decoding threads.
    decoder_->thread_count = 0;
    check(avcodec_open2(decoder_.get(), codec, nullptr), job_.input + ": cannot open the decoder");
    // The encoder is opened from these values before any frame is decoded, so they must be known
    // by now.
    if (decoder_->width <= 0 || decoder_->height <= 0 || decoder_->pix_fmt == AV_PIX_FMT_NONE)
      throw std::runtime_error(job_.input + ": the video stream gives no picture size or format");
  }

  // Opens the encoder, creates the streams, writes the header and fills layout_, in that order,
  // because each step uses what the one before settled.
  void openOutput() {
    AVFormatContext *raw = nullptr;
    const std::string &path = output_.temporaryPath();
    // The container is guessed from the temporary path, so that path has to carry the output's
    // extension.
    if (avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()) < 0 || !raw)
      throw std::runtime_error(job_.output + ": no video container goes by this extension");
    out_.reset(raw);

    const AVStream *inVideo = in_->streams[videoIndex_];
    const AVCodec *codec = codec_;
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext &e = *encoder_;
    e.width = decoder_->width;
    e.height = decoder_->height;
    e.sample_aspect_ratio = decoder_->sample_aspect_ratio;
    e.pix_fmt = encodedFormat(codec, decoder_->pix_fmt);
    // Sharing the input's time base lets presentation times pass from decoder to encoder
    // unchanged.
    e.time_base = inVideo->time_base;
    e.framerate = av_guess_frame_rate(in_.get(), const_cast<AVStream *>(inVideo), nullptr);
    e.color_range = decoder_->color_range;
    e.colorspace = decoder_->colorspace;
    e.color_primaries = decoder_->color_primaries;
    e.color_trc = decoder_->color_trc;
    e.chroma_sample_location = decoder_->chroma_sample_location;
    // Must be set before the encoder opens: such containers keep the codec's headers once for the
    // file instead of in the packets.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER)
      e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::string(codec->name) == "libx264")
      av_opt_set(e.priv_data, "crf", "18", 0); // visually lossless: grading, not compressing
    check(avcodec_open2(encoder_.get(), codec, nullptr),
          job_.output + ": cannot open the encoder " + codec->name);

    AVStream *video = avformat_new_stream(out_.get(), nullptr);
    // Follows avcodec_open2, which may fill in the codec headers that are copied here.
    check(avcodec_parameters_from_context(video->codecpar, encoder_.get()),
          job_.output + ": cannot set up the video stream");
    // Only a request: writing the header may replace it, which is why packets are rescaled before
    // they are written.
    video->time_base = e.time_base;
    video->avg_frame_rate = inVideo->avg_frame_rate;
    video->sample_aspect_ratio = e.sample_aspect_ratio;
    av_dict_copy(&video->metadata, inVideo->metadata, 0);
    outVideoIndex_ = video->index;

    // Audio goes through untouched, packet for packet.
    audioMap_.assign(in_->nb_streams, -1);
    // Maps input stream indexes to output ones, with -1 for streams that are not copied as audio.
    // Input streams of audio, video, subtitles and audio give {1, -1, -1, 2}, as the graded video
    // is already output stream 0.
    for (unsigned i = 0; i < in_->nb_streams; ++i) {
      const AVStream *source = in_->streams[i];
      if (source->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        continue;
      AVStream *audio = avformat_new_stream(out_.get(), nullptr);
      check(avcodec_parameters_copy(audio->codecpar, source->codecpar),
            job_.output + ": cannot copy an audio stream");
      audio->codecpar->codec_tag = 0; // the container's own tag for the codec
      audio->time_base = source->time_base;
      audio->disposition = source->disposition;
      av_dict_copy(&audio->metadata, source->metadata, 0);
      audioMap_[i] = audio->index;
    }
    av_dict_copy(&out_->metadata, in_->metadata, 0);

    if (!(out_->oformat->flags & AVFMT_NOFILE))
      check(avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE),
            job_.output + ": cannot write the file");
    // Needs all streams in place and the file open; packets can be written only after it.
    check(avformat_write_header(out_.get(), nullptr),
          job_.output + ": the container cannot hold these streams");

    // Filled last, from the opened encoder. The workers copy it when transcode() creates them, so
    // later changes would not reach them.
    layout_.width = e.width;
    layout_.height = e.height;
    layout_.timeBase = inVideo->time_base;
    layout_.startPts = inVideo->start_time;
    layout_.frameRate = e.framerate.num > 0 && e.framerate.den > 0 ? av_q2d(e.framerate) : 0;
    layout_.encoded = e.pix_fmt;
    layout_.colorSpace = decoder_->colorspace;
    layout_.range = decoder_->color_range;
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoder_->pix_fmt);
    // A 10-bit source, for instance, is graded in 16 bits so that its extra levels aren't rounded
    // away.
    if (d && d->comp[0].depth > 8) {
      layout_.working = AV_PIX_FMT_BGRA64LE; // the host's "Bgra": 16-bit, little-endian here
      layout_.hostFormat = kPixelFormatBGRA_16;
    }
  }

  // Runs the whole stream: packets in, frames through the pool, packets out. The decoder, the
  // encoder and the muxer are used from this thread alone, so they need no locks.
  void transcode() {
    const AVStream *inVideo = in_->streams[videoIndex_];
    const AVRational sar =
        av_guess_sample_aspect_ratio(in_.get(), const_cast<AVStream *>(inVideo), nullptr);
    // An unknown aspect, given as 0, becomes square pixels.
    const HostRatio aspect =
        sar.num > 0 && sar.den > 0 ? HostRatio{sar.num, uint32_t(sar.den)} : HostRatio{1, 1};
    std::vector<std::unique_ptr<FrameWorker>> workers;
    for (int i = 0; i < std::max(1, job_.threads); ++i)
      workers.push_back(std::make_unique<FrameWorker>(job_, layout_, aspect));
    WorkerPool<FrameWorker> pool(std::move(workers));
    Progress progress(estimateFrameCount(*in_, *inVideo));
    // Bounds the memory held by waiting frames while leaving work queued for the threads: 4
    // threads allow 8 frames.
    const size_t maxInFlight = 2 * size_t(std::max(1, job_.threads));

    // One frame's length in the encoder's time base: at 25 frames per second and 1/90000 it is
    // 3600. It is at least 1, so that times can always advance.
    frameStep_ =
        std::max<int64_t>(1, av_rescale_q(1, av_inv_q(encoder_->framerate), encoder_->time_base));
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded = newFrame();
    // Takes out the frames the decoder has ready and queues them for grading. Emptying it after
    // each packet also leaves it ready to accept the next one.
    auto receiveFrames = [&] {
      for (;;) {
        const int code = avcodec_receive_frame(decoder_.get(), decoded.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
          return;
        check(code, job_.input + ": cannot decode a video frame");
        // Assigned here, in decode output order, because nextPts() depends on the frame before;
        // the workers finish in no fixed order.
        decoded->pts = nextPts(decoded->best_effort_timestamp);
        // The clone holds its own reference to the picture data, so decoded can be reused at once.
        // A shared_ptr keeps the lambda that captures it copyable.
        auto frame = std::shared_ptr<AVFrame>(av_frame_clone(decoded.get()), FrameFreer());
        av_frame_unref(decoded.get());
        inFlight_.push_back(
            pool.submit<FramePtr>([frame](FrameWorker &worker) { return worker.grade(*frame); }));
        // Waits for the oldest frame even if later ones are done, which keeps the encoder's input
        // in order.
        while (inFlight_.size() >= maxInFlight) {
          encode(inFlight_.front().get().get());
          inFlight_.pop_front();
          progress.frameDone();
        }
      }
    };

    for (;;) {
      const int code = av_read_frame(in_.get(), packet.get());
      if (code == AVERROR_EOF)
        break;
      check(code, job_.input + ": cannot read the video");
      const int index = packet->stream_index;
      if (index == videoIndex_) {
        // The decoder keeps its own reference to the data, so the packet can be released right
        // after.
        check(avcodec_send_packet(decoder_.get(), packet.get()),
              job_.input + ": cannot decode the video");
        av_packet_unref(packet.get());
        receiveFrames();
      } else if (index >= 0 && size_t(index) < audioMap_.size() && audioMap_[index] >= 0) {
        AVStream *target = out_->streams[audioMap_[index]];
        // The muxer may have chosen another time base than the input's when the header was
        // written.
        av_packet_rescale_ts(packet.get(), in_->streams[index]->time_base, target->time_base);
        packet->stream_index = target->index;
        // The byte position in the input file means nothing in the output; -1 marks it unknown.
        packet->pos = -1;
        // Takes over the packet's data and leaves the packet blank, so no unref is needed here.
        check(av_interleaved_write_frame(out_.get(), packet.get()),
              job_.output + ": cannot write an audio packet");
      } else {
        // Subtitles, data and further video streams are not carried over.
        av_packet_unref(packet.get());
      }
    }
    // A null packet marks the end, making the decoder release the frames it still holds back for
    // reordering.
    check(avcodec_send_packet(decoder_.get(), nullptr), job_.input + ": cannot decode the video");
    receiveFrames();
    // Fewer than maxInFlight frames are left now; they must reach the encoder before it is
    // flushed.
    while (!inFlight_.empty()) {
      encode(inFlight_.front().get().get());
      inFlight_.pop_front();
      progress.frameDone();
    }
    encode(nullptr); // flushes the encoder
  }

  // Presentation times as decoded, made strictly increasing (encoders refuse anything else);
  // a frame without one follows its predecessor by one frame.
  int64_t nextPts(int64_t pts) {
    // With a step of 40, the times 100, 100, none become 100, 101, 141. A first frame without a
    // time gets 0.
    if (pts == AV_NOPTS_VALUE)
      pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + frameStep_;
    if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_)
      pts = lastPts_ + 1;
    lastPts_ = pts;
    return pts;
  }

  // Sends one frame, or null to end the stream, then writes whatever packets are ready. One frame
  // may yield none, as encoders look ahead, and the flush may yield many.
  void encode(AVFrame *frame) {
    check(avcodec_send_frame(encoder_.get(), frame), job_.output + ": cannot encode a frame");
    PacketPtr packet(av_packet_alloc());
    for (;;) {
      const int code = avcodec_receive_packet(encoder_.get(), packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
        return;
      check(code, job_.output + ": cannot encode a frame");
      AVStream *stream = out_->streams[outVideoIndex_];
      // Moves the times from the encoder's clock to the one the muxer settled on.
      av_packet_rescale_ts(packet.get(), encoder_->time_base, stream->time_base);
      packet->stream_index = outVideoIndex_;
      // Leaves the packet blank, so the loop can fill it again.
      check(av_interleaved_write_frame(out_.get(), packet.get()),
            job_.output + ": cannot write a video packet");
    }
  }

  const VideoJob &job_;
  // Declared before out_ and so destroyed after it: when a run fails, the file is closed before
  // its owner goes away.
  OutputFile output_;
  InputPtr in_;
  CodecPtr decoder_;
  OutputPtr out_;
  const AVCodec *codec_ = nullptr;
  CodecPtr encoder_;
  int videoIndex_ = -1;
  int outVideoIndex_ = -1;
  // One entry for each input stream; see openOutput().
  std::vector<int> audioMap_;
  Layout layout_;
  // The last time nextPts() gave out; AV_NOPTS_VALUE until the first frame.
  int64_t lastPts_ = AV_NOPTS_VALUE;
  int64_t frameStep_ = 1;
  // Frames being graded, oldest at the front, which is the next to be encoded.
  std::deque<std::future<FramePtr>> inFlight_;
};

} // namespace

void gradeVideo(const VideoJob &job) {
  // The callback applies to the whole process and stays in place after this returns, so FFmpeg's
  // messages are no longer printed.
  av_log_set_callback(keepLastLogLine);
  VideoGrader(job).run();
}

// Judges by the name alone, without opening the file, and ignores case: "clip.MP4" is a video. A
// bare ".mp4" is not, since a leading dot starts a file name rather than an extension.
bool isVideoPath(const std::string &path) {
  // Keep the size equal to the number of entries: a larger one would add null pointers, which
  // can't be compared with a string.
  static constexpr std::array<const char *, 19> kVideoExtensions = {
      ".mp4", ".m4v",  ".mov", ".mkv", ".webm", ".avi", ".mxf", ".ts",  ".mts", ".m2ts",
      ".mpg", ".mpeg", ".flv", ".ogv", ".wmv",  ".nut", ".y4m", ".3gp", ".dv"};
  std::string extension = std::filesystem::path(path).extension().string();
  // Goes through unsigned char because tolower is undefined for negative values, which char can
  // hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) !=
         kVideoExtensions.end();
}

} // namespace rgbcurves
