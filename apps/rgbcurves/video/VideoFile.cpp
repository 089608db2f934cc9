#include "apps/rgbcurves/video/VideoFile.h"

#include "apps/rgbcurves/video/BgraScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <limits>
#include <stdexcept>

#include <OpenImageIO/imageio.h>

#include "apps/rgbcurves/batch/JobMemory.h"
#include "apps/rgbcurves/batch/WorkerPool.h"
#include "apps/rgbcurves/output/OutputFile.h"
#include "apps/rgbcurves/pictures/QuietStderr.h"
#include "apps/rgbcurves/terminal/Progress.h"
#include "apps/rgbcurves/video/FrameGrading.h"
#include "apps/rgbcurves/video/LibavErrors.h"
#include "apps/rgbcurves/video/OutputContainer.h"
#include "apps/rgbcurves/video/VideoCheck.h"
#include "apps/rgbcurves/video/VideoSource.h"
#include "common/AvailableProcessors.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace rgbcurves {
namespace {

class VideoGrader {
public:
  explicit VideoGrader(const VideoJob &job) : job_(job), output_(job.output) {}

  // Threads for the decoder and for the encoder: as many as frames graded at once (--threads,
  // or a batch job's share of the cores), never more than the processors this process may
  // run on, so that a job keeps to its share.
  int codecThreads() const {
    return std::min(std::max(1, job_.threads), int(common::availableProcessors()));
  }

  VideoResult run() {
    source_ = openVideoSource(job_.input, job_.maxPixels, codecThreads());
    if (job_.memory) {
      const AVCodecContext &d = *source_.decoder;
      share_ = job_.memory->take(
          videoJobBytes(d.width, d.height, d.pix_fmt, job_.threads,
                        estimateFrameCount(*source_.container, source_.videoStream())));
    }
    container_ = std::make_unique<OutputContainer>(output_.temporaryPath(), job_.output);
    openEncoder();
    container_->addVideo(*encoder_, source_.videoStream());
    container_->addCopies(*source_.container, source_.videoIndex);
    container_->writeHeader();
    const AVOutputFormat &format = container_->format();
    VideoResult result{
        format.long_name ? format.long_name : format.name, container_->leftOut(), {}};
    transcode();
    container_->finish();
    result.notes = checkWrittenVideo(output_.temporaryPath(), job_.output, container_->written());
    if (const std::string lost = precisionLost(); !lost.empty())
      result.notes.insert(result.notes.begin(), lost);
    output_.commit();
    return result;
  }

private:
  void openEncoder() {
    const AVCodecContext &d = *source_.decoder;
    const AVStream &stream = source_.videoStream();
    const EncoderChoice choice = chooseEncoder(job_.encoding, container_->format(),
                                               *stream.codecpar, d.pix_fmt, job_.output);
    encoder_.reset(avcodec_alloc_context3(choice.codec));
    if (!encoder_)
      throw std::bad_alloc();
    AVCodecContext &e = *encoder_;
    e.width = d.width;
    e.height = d.height;
    // The container's pixel shape where it has one (QuickTime's and Matroska's), else the
    // bitstream's, as players read it.
    const AVRational sar = av_guess_sample_aspect_ratio(source_.container.get(),
                                                        const_cast<AVStream *>(&stream), nullptr);
    e.sample_aspect_ratio = sar.num > 0 && sar.den > 0 ? sar : AVRational{0, 1};
    e.field_order = stream.codecpar->field_order != AV_FIELD_UNKNOWN ? stream.codecpar->field_order
                                                                     : d.field_order;
    if (e.field_order != AV_FIELD_UNKNOWN && e.field_order != AV_FIELD_PROGRESSIVE)
      e.flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    e.pix_fmt = choice.pixelFormat;
    e.codec_tag = choice.codecTag;
    e.time_base = stream.time_base;
    e.framerate =
        av_guess_frame_rate(source_.container.get(), const_cast<AVStream *>(&stream), nullptr);
    if (e.framerate.num <= 0 || e.framerate.den <= 0)
      e.framerate = {25, 1};
    // A constant frame rate is counted in frames, as muxers that derive the rate from the
    // clock need (YUV4MPEG, MXF) and MPEG-1/2 video requires; frames are re-timed for it in
    // encode(). A variable rate keeps the source's clock.
    const bool constantRate = av_cmp_q(stream.r_frame_rate, stream.avg_frame_rate) == 0;
    if (constantRate || choice.codec->id == AV_CODEC_ID_MPEG1VIDEO ||
        choice.codec->id == AV_CODEC_ID_MPEG2VIDEO)
      e.time_base = av_inv_q(e.framerate);
    // A YUV output is tagged with the range it is written in: full when a YUV source said so,
    // else the usual limited range (what the conversion assumes of an untagged one, and what
    // an RGB source gets).
    layout_.range = d.color_range;
    const bool fullSource = isYuv(d.pix_fmt) && d.color_range == AVCOL_RANGE_JPEG;
    layout_.encodedRange =
        isYuv(e.pix_fmt) ? (fullSource ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG) : d.color_range;
    e.color_range = layout_.encodedRange;
    e.colorspace = d.colorspace;
    e.color_primaries = d.color_primaries;
    e.color_trc = d.color_trc;
    e.chroma_sample_location = d.chroma_sample_location;
    if (container_->needsGlobalHeader())
      e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Left at libavcodec's default of one, ProRes, FFV1, VP9 and even x264 encode on one.
    e.thread_count = codecThreads();
    AVDictionary *options = nullptr;
    applyEncoderSettings(e, &options, job_.encoding, choice);
    const int opened = avcodec_open2(&e, choice.codec, &options);
    av_dict_free(&options);
    checkLibav(opened, job_.output + ": cannot open the encoder " + choice.codec->name);

    layout_.width = e.width;
    layout_.height = e.height;
    layout_.sampleAspect = e.sample_aspect_ratio;
    layout_.interlaced = e.field_order != AV_FIELD_UNKNOWN && e.field_order != AV_FIELD_PROGRESSIVE;
    layout_.topFieldFirst = e.field_order == AV_FIELD_TT || e.field_order == AV_FIELD_TB;
    layout_.timeBase = stream.time_base;
    layout_.startPts = stream.start_time;
    layout_.frameRate = av_q2d(e.framerate);
    layout_.encoded = e.pix_fmt;
    layout_.colorSpace = d.colorspace;
    chooseWorkingFormat(layout_, d.pix_fmt);
  }

  // What the encoder's format keeps less of than the source's: its bits per sample or its
  // colour resolution (12-bit 4:4:4 into 10-bit 4:2:0 H.264); empty when it keeps both.
  std::string precisionLost() const {
    const AVPixFmtDescriptor *from = av_pix_fmt_desc_get(source_.decoder->pix_fmt);
    const AVPixFmtDescriptor *to = av_pix_fmt_desc_get(encoder_->pix_fmt);
    // Palette and packed low-depth formats (GIF's) are a picture format's own choice.
    if (!from || !to || to->comp[0].depth < 8 || (to->flags & AV_PIX_FMT_FLAG_PAL))
      return {};
    const bool fewerBits = to->comp[0].depth < from->comp[0].depth;
    const bool coarserColour =
        (from->flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
        (to->log2_chroma_w > from->log2_chroma_w || to->log2_chroma_h > from->log2_chroma_h);
    if (!fewerBits && !coarserColour)
      return {};
    const auto shape = [](const AVPixFmtDescriptor &d) {
      const char *chroma = d.flags & AV_PIX_FMT_FLAG_RGB ? "RGB"
                           : d.log2_chroma_w == 0        ? "4:4:4"
                           : d.log2_chroma_h == 0        ? "4:2:2"
                                                         : "4:2:0";
      return std::to_string(d.comp[0].depth) + "-bit " + chroma + " (" + d.name + ")";
    };
    return "written as " + shape(*to) + ", less than the source's " + shape(*from) +
           ": the encoder " + encoder_->codec->name + " takes no closer format";
  }

  void transcode() {
    AVFormatContext &in = *source_.container;
    const AVStream &inVideo = source_.videoStream();
    const AVRational sar =
        av_guess_sample_aspect_ratio(&in, const_cast<AVStream *>(&inVideo), nullptr);
    GradingSetup setup{job_.library, job_.look, job_.format, job_.timeline,
                       sar.num > 0 && sar.den > 0 ? HostRatio{sar.num, uint32_t(sar.den)}
                                                  : HostRatio{1, 1}};
    std::vector<std::unique_ptr<FrameWorker>> workers;
    for (int i = 0; i < std::max(1, job_.threads); ++i)
      workers.push_back(std::make_unique<FrameWorker>(setup, layout_));
    WorkerPool<FrameWorker> pool(std::move(workers));
    startRange(in);
    Progress progress(framesInRange(estimateFrameCount(in, inVideo)));
    const size_t maxInFlight = 2 * size_t(std::max(1, job_.threads));
    std::deque<std::future<FramePtr>> inFlight;
    const auto encodeOldest = [&] {
      encode(inFlight.front().get().get());
      inFlight.pop_front();
      progress.frameDone();
    };

    frameStep_ =
        std::max<int64_t>(1, av_rescale_q(1, av_inv_q(encoder_->framerate), inVideo.time_base));
    AVCodecContext &decoder = *source_.decoder;
    PacketPtr packet = newPacket();
    FramePtr decoded = newFrame();
    auto receiveFrames = [&] {
      for (;;) {
        const int code = avcodec_receive_frame(&decoder, decoded.get());
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
          return;
        checkLibav(code, job_.input + ": cannot decode a video frame");
        decoded->pts = nextPts(decoded->best_effort_timestamp);
        if (!inRange(decoded->pts, inVideo)) {
          videoPassed_ = videoPassed_ || decoded->pts - streamStart(inVideo) >= to_;
          av_frame_unref(decoded.get());
          continue;
        }
        if (decoded->width != layout_.width || decoded->height != layout_.height)
          throw std::runtime_error(
              job_.input + ": the video changes size from " + std::to_string(layout_.width) + "x" +
              std::to_string(layout_.height) + " to " + std::to_string(decoded->width) + "x" +
              std::to_string(decoded->height) + " within the stream");
        ++framesKept_;
        auto frame = std::shared_ptr<AVFrame>(av_frame_clone(decoded.get()), FrameFreer());
        av_frame_unref(decoded.get());
        inFlight.push_back(
            pool.submit<FramePtr>([frame](FrameWorker &worker) { return worker.grade(*frame); }));
        while (inFlight.size() >= maxInFlight)
          encodeOldest();
      }
    };

    while (!rangeRead()) {
      const int code = av_read_frame(&in, packet.get());
      if (code == AVERROR_EOF)
        break;
      checkLibav(code, job_.input + ": cannot read the video");
      const int index = packet->stream_index;
      if (index != source_.videoIndex && index >= 0 && unsigned(index) < in.nb_streams &&
          !keepSourcePacket(*packet, *in.streams[index])) {
        av_packet_unref(packet.get());
      } else if (index == source_.videoIndex) {
        checkLibav(avcodec_send_packet(&decoder, packet.get()),
                   job_.input + ": cannot decode the video");
        av_packet_unref(packet.get());
        receiveFrames();
      } else if (index >= 0 && unsigned(index) < in.nb_streams) {
        container_->writeSource(*packet, *in.streams[index]);
      } else {
        av_packet_unref(packet.get());
      }
    }
    checkLibav(avcodec_send_packet(&decoder, nullptr), job_.input + ": cannot decode the video");
    receiveFrames();
    while (!inFlight.empty())
      encodeOldest();
    if (framesKept_ == 0 && !job_.range.whole())
      throw std::runtime_error(job_.input + ": no frame lies between --from and --to (the video " +
                               "lasts " + secondsText(in) + ")");
    encode(nullptr); // flushes the encoder
    container_->endSources();
  }

  // Presentation times as decoded, made strictly increasing (encoders refuse anything else);
  // a frame without one follows its predecessor by one frame.
  int64_t nextPts(int64_t pts) {
    if (pts == AV_NOPTS_VALUE)
      pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + frameStep_;
    if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_)
      pts = lastPts_ + 1;
    lastPts_ = pts;
    return pts;
  }

  // ---- The part of the video graded ----

  int64_t streamStart(const AVStream &stream) const {
    const AVStream &video = source_.videoStream();
    return video.start_time == AV_NOPTS_VALUE
               ? 0
               : av_rescale_q(video.start_time, video.time_base, stream.time_base);
  }

  // A bound of the video's clock on another stream's.
  int64_t onClock(int64_t ticks, const AVStream &stream) const {
    const AVRational from = source_.videoStream().time_base, to = stream.time_base;
    // A bound that no clock reaches stays out of reach on every clock.
    if (double(ticks) * from.num / from.den * to.den / to.num >= 9.0e18)
      return std::numeric_limits<int64_t>::max();
    return av_rescale_q(ticks, from, to);
  }

  // The first part also holds what comes before the video's start: the packets a sound
  // encoder primes its decoder with (AAC's, Opus's pre-skip) have times below it.
  bool inRange(int64_t pts, const AVStream &stream) const {
    if (job_.range.whole())
      return true;
    const int64_t t = pts - streamStart(stream);
    return (from_ == 0 || t >= onClock(from_, stream)) && t < onClock(to_, stream);
  }

  // The bounds on the video's clock; then a seek to the key frame at or before the part's
  // start (a file that cannot seek is read from its beginning, the frames before the part
  // decoded and dropped).
  void startRange(AVFormatContext &in) {
    for (unsigned i = 0; i < in.nb_streams; ++i)
      if (int(i) != source_.videoIndex && in.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        audioPending_.push_back(int(i));
    const AVStream &video = source_.videoStream();
    const bool constantRate = av_cmp_q(video.r_frame_rate, video.avg_frame_rate) == 0;
    const AVRational rate = constantRate ? video.avg_frame_rate : AVRational{0, 1};
    from_ = job_.range.fromTicks(video.time_base, rate);
    to_ = job_.range.toTicks(video.time_base, rate);
    // A start past any clock (from_ is then the largest tick) needs no seek: nothing is kept.
    const int64_t start = streamStart(video);
    if (from_ > 0 && from_ < std::numeric_limits<int64_t>::max() - std::max<int64_t>(start, 0))
      av_seek_frame(&in, source_.videoIndex, start + from_, AVSEEK_FLAG_BACKWARD);
  }

  // Packets of the other streams are kept when they start within the part, their times moved
  // as the video's are. An audio stream counts as read once a packet past the part arrives.
  bool keepSourcePacket(AVPacket &packet, const AVStream &stream) {
    // A cover picture is one packet for the whole file.
    if (job_.range.whole() || (stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
      return true;
    const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (pts == AV_NOPTS_VALUE)
      return true;
    if (pts - streamStart(stream) >= onClock(to_, stream))
      std::erase(audioPending_, stream.index);
    if (!inRange(pts, stream))
      return false;
    const int64_t shift = onClock(from_, stream);
    if (packet.pts != AV_NOPTS_VALUE)
      packet.pts -= shift;
    if (packet.dts != AV_NOPTS_VALUE)
      packet.dts -= shift;
    return true;
  }

  // Reading stops once the video and every audio stream have passed the part's end.
  bool rangeRead() const { return job_.range.to && videoPassed_ && audioPending_.empty(); }

  int64_t framesInRange(int64_t estimate) const {
    const AVStream &video = source_.videoStream();
    const double rate = av_q2d(video.avg_frame_rate);
    if (job_.range.whole() || estimate <= 0 || rate <= 0)
      return estimate;
    const double last = std::min(double(estimate), job_.range.to.value_or(1e18) * rate);
    return std::max<int64_t>(0, int64_t(std::ceil(last - job_.range.from * rate)));
  }

  static std::string secondsText(const AVFormatContext &in) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", in.duration > 0 ? in.duration / 1e6 : 0.0);
    return text;
  }

  void encode(AVFrame *frame) {
    const AVRational clock = source_.videoStream().time_base;
    if (frame)
      frame->pts -= from_;
    if (frame && av_cmp_q(clock, encoder_->time_base) != 0)
      frame->pts = av_rescale_q(frame->pts, clock, encoder_->time_base);
    checkLibav(avcodec_send_frame(encoder_.get(), frame), job_.output + ": cannot encode a frame");
    PacketPtr packet = newPacket();
    for (;;) {
      const int code = avcodec_receive_packet(encoder_.get(), packet.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
        return;
      checkLibav(code, job_.output + ": cannot encode a frame");
      container_->writeVideo(*packet, encoder_->time_base);
    }
  }

  const VideoJob &job_;
  MemoryBudget::Share share_; // given back after everything below
  OutputFile output_;
  VideoSource source_;
  std::unique_ptr<OutputContainer> container_;
  CodecPtr encoder_;
  FrameLayout layout_;
  int64_t lastPts_ = AV_NOPTS_VALUE;
  int64_t frameStep_ = 1;
  int64_t from_ = 0; // the part's bounds, in ticks of the video's clock from its start
  int64_t to_ = std::numeric_limits<int64_t>::max();
  int64_t framesKept_ = 0;
  bool videoPassed_ = false;      // a frame past the part's end was decoded
  std::vector<int> audioPending_; // audio streams not yet read past the part's end
};

// More than one frame in a picture file (an animated GIF): graded as a video.
bool isAnimatedPicture(const std::string &path) {
  auto reader = OIIO::ImageInput::create(path);
  if (!reader) {
    OIIO::geterror();
    return false;
  }
  const QuietStderr quiet(path);
  OIIO::ImageSpec spec;
  if (!reader->open(path, spec)) {
    reader->geterror();
    return false;
  }
  OIIO::ImageSpec second;
  const bool animated = reader->seek_subimage(1, 0);
  reader->geterror();
  return animated;
}

} // namespace

VideoResult gradeVideo(const VideoJob &job) {
  captureLibavLog(job.encoding.verbose);
  if (!job.encoding.name.empty()) {
    const AVCodec *codec = avcodec_find_encoder_by_name(job.encoding.name.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) // refused before any file is opened
      throw std::runtime_error("unknown video encoder \"" + job.encoding.name +
                               "\": expected a name that ffmpeg -encoders lists, such as "
                               "libx264 or ffv1");
  }
  return VideoGrader(job).run();
}

bool isVideoPath(const std::string &path) {
  if (OIIO::ImageOutput::create(path)) // a picture format that may hold several frames
    return isAnimatedPicture(path);
  OIIO::geterror();
  return isVideoContainerPath(path);
}

} // namespace rgbcurves
