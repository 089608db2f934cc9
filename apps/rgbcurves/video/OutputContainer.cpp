/*
 * Writes the output file: the graded video stream, plus the source's other streams, copied or with
 * their audio encoded again. Streams are set up first with addVideo and addCopies, then
 * writeHeader fixes them and their clocks. After that writeVideo and writeSource move each packet
 * from its own clock to that of its output stream and hand it to the interleaving muxer.
 * endSources must follow the last source packet and come before finish, which writes the trailer.
 * Along the way written_ collects what went into the file.
 */
#include "apps/rgbcurves/video/OutputContainer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "apps/rgbcurves/video/EncoderChoice.h"
#include "apps/rgbcurves/video/FileUrl.h"
#include "apps/rgbcurves/video/LibavErrors.h"

namespace rgbcurves {
namespace {

// Side data that describes the picture rather than the encoding: the display rotation and the
// mastering display and light levels of HDR video.
constexpr AVPacketSideDataType kKeptSideData[] = {AV_PKT_DATA_DISPLAYMATRIX,
                                                  AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                                  AV_PKT_DATA_CONTENT_LIGHT_LEVEL};

std::string describe(const AVStream &stream) {
  const char *type = av_get_media_type_string(stream.codecpar->codec_type);
  return "stream " + std::to_string(stream.index) + " (" + (type ? type : "unknown") + ", " +
         avcodec_get_name(stream.codecpar->codec_id) + ")";
}

// Decides whether a stream's packets can go into the container without being encoded again. Audio,
// subtitles and data need a known codec that the container holds.
bool copiable(const AVOutputFormat &container, const AVStream &stream) {
  switch (stream.codecpar->codec_type) {
  case AVMEDIA_TYPE_AUDIO:
  case AVMEDIA_TYPE_SUBTITLE:
  case AVMEDIA_TYPE_DATA:
    return stream.codecpar->codec_id != AV_CODEC_ID_NONE &&
           containerHolds(container, stream.codecpar->codec_id);
  case AVMEDIA_TYPE_ATTACHMENT:
    // Only Matroska keeps attached files (fonts for subtitles, cover art).
    return std::strstr(container.name, "matroska") != nullptr;
  default:
    return false; // a second video stream: only the graded one goes out
  }
}

} // namespace

OutputContainer::OutputContainer(const std::string &path, const std::string &target)
    : target_(target) {
  // The format comes from target's extension while the bytes go to path, so path may carry any
  // name. Errors name target.
  const AVOutputFormat *format = av_guess_format(nullptr, target.c_str(), nullptr);
  AVFormatContext *raw = nullptr;
  if (!format || avformat_alloc_output_context2(&raw, format, nullptr, path.c_str()) < 0 || !raw)
    throw std::runtime_error(target + ": no video container goes by this extension");
  context_.reset(raw);
}

void OutputContainer::addVideo(const AVCodecContext &encoder, const AVStream &source) {
  AVStream *video = avformat_new_stream(context_.get(), nullptr);
  if (!video)
    throw std::bad_alloc();
  checkLibav(avcodec_parameters_from_context(video->codecpar, &encoder),
             target_ + ": cannot set up the video stream");
  // Only a proposal: avformat_write_header may replace it, so packets are rescaled to whatever the
  // stream holds afterwards.
  video->time_base = encoder.time_base;
  video->avg_frame_rate = source.avg_frame_rate;
  video->sample_aspect_ratio = encoder.sample_aspect_ratio;
  video->disposition = source.disposition;
  av_dict_copy(&video->metadata, source.metadata, 0);
  for (AVPacketSideDataType type : kKeptSideData) {
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(&source, type, &size);
    if (!data)
      continue;
    // The new block belongs to the output stream and is freed with it, so nothing here refers to
    // the source's memory later.
    uint8_t *copy = av_stream_new_side_data(video, type, size);
    if (!copy)
      throw std::bad_alloc();
    std::memcpy(copy, data, size);
  }
  video_ = video->index;
  written_.videoIndex = video_;
  written_.sampleAspect = encoder.sample_aspect_ratio;
  written_.fieldOrder = encoder.field_order;
  // One codec is appended for each stream created, here and in addCopies, so with addVideo called
  // first the list follows the output stream indices.
  written_.streams.push_back(encoder.codec_id);
}

void OutputContainer::addCopies(const AVFormatContext &source, int sourceVideo) {
  // Three tables indexed by source stream number: the output index of a copy, the output index of
  // a transcoded stream, and its transcoder. -1 or null means the stream does not go that way.
  copies_.assign(source.nb_streams, -1);
  transcoded_.assign(source.nb_streams, -1);
  transcoders_.resize(source.nb_streams);
  const AVOutputFormat &container = *context_->oformat;
  for (unsigned i = 0; i < source.nb_streams; ++i) {
    const AVStream &from = *source.streams[i];
    if (int(i) == sourceVideo)
      continue;
    // Null for anything but audio, which rules out the transcoding branch below.
    const AVCodec *audio = from.codecpar->codec_type == AVMEDIA_TYPE_AUDIO
                               ? containerAudioEncoder(container)
                               : nullptr;
    // Copying wins over transcoding, since it loses no quality. Audio is encoded again only when
    // it cannot be copied and the container holds its own default codec.
    if (!copiable(container, from) && audio && containerHolds(container, audio->id)) {
      auto transcoder = std::make_unique<AudioTranscoder>(
          from, *audio, container.flags & AVFMT_GLOBALHEADER, target_);
      AVStream *to = avformat_new_stream(context_.get(), nullptr);
      if (!to)
        throw std::bad_alloc();
      checkLibav(avcodec_parameters_from_context(to->codecpar, &transcoder->encoder()),
                 target_ + ": cannot set up the audio stream");
      to->time_base = transcoder->encoder().time_base;
      to->disposition = from.disposition;
      av_dict_copy(&to->metadata, from.metadata, 0);
      transcoded_[i] = to->index;
      transcoders_[i] = std::move(transcoder);
      written_.streams.push_back(audio->id);
      continue;
    }
    // Neither way is open: the stream is noted in leftOut_ and the output goes on without it.
    if (!copiable(container, from)) {
      leftOut_.push_back(describe(from));
      continue;
    }
    AVStream *to = avformat_new_stream(context_.get(), nullptr);
    if (!to)
      throw std::bad_alloc();
    checkLibav(avcodec_parameters_copy(to->codecpar, from.codecpar),
               target_ + ": cannot copy " + describe(from));
    to->codecpar->codec_tag = 0; // the container's own tag for the codec
    to->time_base = from.time_base;
    to->disposition = from.disposition;
    av_dict_copy(&to->metadata, from.metadata, 0);
    copies_[i] = to->index;
    written_.streams.push_back(from.codecpar->codec_id);
  }
  av_dict_copy(&context_->metadata, source.metadata, 0);
}

void OutputContainer::writeHeader() {
  // Formats flagged AVFMT_NOFILE do their own output and must not be given a file.
  if (!(context_->oformat->flags & AVFMT_NOFILE))
    checkLibav(avio_open(&context_->pb, fileUrl(context_->url).c_str(), AVIO_FLAG_WRITE),
               target_ + ": cannot write the file");
  checkLibav(avformat_write_header(context_.get(), nullptr),
             target_ + ": the container cannot hold these streams");
  written_.timeBase = context_->streams[video_]->time_base;
}

// Takes over the packet: whichever way it goes, it is blank on a normal return and the caller can
// read the next one into it. The stream must belong to the context given to addCopies, as its
// index selects the table entries.
void OutputContainer::writeSource(AVPacket &packet, const AVStream &from) {
  const auto index = size_t(from.index);
  if (index < transcoders_.size() && transcoders_[index]) {
    AVStream *to = context_->streams[transcoded_[index]];
    const AVRational clock = transcoders_[index]->encoder().time_base;
    transcoders_[index]->send(&packet, [&](AVPacket &encoded) {
      // The encoder counts in its own time base. With a clock of 1/48000 and a stream of 1/1000, a
      // pts of 960 becomes 20.
      av_packet_rescale_ts(&encoded, clock, to->time_base);
      encoded.stream_index = to->index;
      checkLibav(av_interleaved_write_frame(context_.get(), &encoded),
                 target_ + ": cannot write an audio packet");
    });
    av_packet_unref(&packet);
    return;
  }
  // A stream that turned up after addCopies has an index past the tables; its packets are dropped
  // like those of streams left out.
  if (index >= copies_.size() || copies_[index] < 0) {
    av_packet_unref(&packet);
    return;
  }
  AVStream *to = context_->streams[copies_[index]];
  av_packet_rescale_ts(&packet, from.time_base, to->time_base);
  packet.stream_index = to->index;
  // The byte position belonged to the source file; -1 marks it unknown.
  packet.pos = -1;
  checkLibav(av_interleaved_write_frame(context_.get(), &packet),
             target_ + ": cannot write a packet of " + describe(from));
}

// The null packet makes each transcoder give up the samples it still holds. Copied streams hold
// nothing back here.
void OutputContainer::endSources() {
  for (size_t i = 0; i < transcoders_.size(); ++i) {
    if (!transcoders_[i])
      continue;
    AVStream *to = context_->streams[transcoded_[i]];
    const AVRational clock = transcoders_[i]->encoder().time_base;
    transcoders_[i]->send(nullptr, [&](AVPacket &encoded) {
      av_packet_rescale_ts(&encoded, clock, to->time_base);
      encoded.stream_index = to->index;
      checkLibav(av_interleaved_write_frame(context_.get(), &encoded),
                 target_ + ": cannot write an audio packet");
    });
  }
}

void OutputContainer::writeVideo(AVPacket &packet, AVRational encoderTimeBase) {
  AVStream *stream = context_->streams[video_];
  av_packet_rescale_ts(&packet, encoderTimeBase, stream->time_base);
  packet.stream_index = video_;
  ++written_.frames;
  // Read before the write, which leaves the packet blank. Packets arrive in decoding order, so
  // with B-frames the first and last times need min and max rather than the first and last packet.
  if (packet.pts != AV_NOPTS_VALUE) {
    firstPts_ = std::min(firstPts_, packet.pts);
    lastPts_ = std::max(lastPts_, packet.pts);
  }
  checkLibav(av_interleaved_write_frame(context_.get(), &packet),
             target_ + ": cannot write a video packet");
}

void OutputContainer::finish() {
  // The trailer also flushes packets still waiting to be interleaved, so it must come before the
  // file is closed. Closing can report a failed write of buffered bytes, hence the check.
  checkLibav(av_write_trailer(context_.get()), target_ + ": cannot finish the file");
  if (!(context_->oformat->flags & AVFMT_NOFILE))
    checkLibav(avio_closep(&context_->pb), target_ + ": cannot write the file");
  // The muxer may have settled on another clock in the header.
  const AVRational clock = context_->streams[video_]->time_base;
  // The times were gathered in the clock that writeHeader recorded, so they are rescaled before
  // written_.timeBase is replaced. This spans first to last presentation time, without the last
  // frame's own length: 25 frames at pts 0 to 24 give 24 ticks, and a single frame gives 0.
  written_.duration =
      lastPts_ > firstPts_ ? av_rescale_q(lastPts_ - firstPts_, written_.timeBase, clock) : 0;
  written_.timeBase = clock;
  // The file is closed and pb is null by now, so the deleter only frees the context. No packet can
  // be written after this.
  context_.reset();
}

// Judges by the name alone; the file need not exist. Formats without a default video codec, those
// that do their own output and image sequences are turned down.
bool isVideoContainerPath(const std::string &path) {
  const AVOutputFormat *format = av_guess_format(nullptr, path.c_str(), nullptr);
  return format && format->video_codec != AV_CODEC_ID_NONE && !(format->flags & AVFMT_NOFILE) &&
         std::strcmp(format->name, "image2") != 0;
}

} // namespace rgbcurves
