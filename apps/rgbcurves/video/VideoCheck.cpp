#include "apps/rgbcurves/video/VideoCheck.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "apps/rgbcurves/video/FileUrl.h"
#include "apps/rgbcurves/video/LibavErrors.h"
#include "apps/rgbcurves/video/LibavObjects.h"

namespace rgbcurves {
namespace {

std::string codecName(AVCodecID id) {
  return avcodec_get_name(id);
}

std::string fieldOrderName(AVFieldOrder order) {
  switch (order) {
  case AV_FIELD_TT:
    return "top first";
  case AV_FIELD_BB:
    return "bottom first";
  case AV_FIELD_TB:
    return "top coded first, bottom shown first";
  case AV_FIELD_BT:
    return "bottom coded first, top shown first";
  default:
    return "progressive";
  }
}

InputPtr openAgain(const std::string &path) {
  AVFormatContext *raw = nullptr;
  if (avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, nullptr) < 0)
    return nullptr;
  InputPtr file(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0)
    return nullptr;
  return file;
}

// A decoder for the stream, on every core (the last group of pictures can be long); nullptr
// when nothing here decodes its codec.
CodecPtr openDecoder(const AVStream &stream) {
  const AVCodec *codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec)
    return nullptr;
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder)
    throw std::bad_alloc();
  decoder->thread_count = 0;
  if (avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return nullptr;
  return decoder;
}

// Frames that come out of the decoder for packet (nullptr: the end).
int64_t decodeSome(AVCodecContext &decoder, const AVPacket *packet, AVFrame &frame) {
  int64_t decoded = 0;
  if (avcodec_send_packet(&decoder, packet) < 0 && packet)
    return 0;
  while (avcodec_receive_frame(&decoder, &frame) >= 0) {
    ++decoded;
    av_frame_unref(&frame);
  }
  return decoded;
}

// Decodes the stream from where the demuxer stands to its end; the frames that came out.
int64_t decodeToEnd(AVFormatContext &file, AVCodecContext &decoder, int index) {
  PacketPtr packet = newPacket();
  FramePtr frame = newFrame();
  int64_t decoded = 0;
  while (av_read_frame(&file, packet.get()) >= 0) {
    if (packet->stream_index == index)
      decoded += decodeSome(decoder, packet.get(), *frame);
    av_packet_unref(packet.get());
  }
  return decoded + decodeSome(decoder, nullptr, *frame);
}

[[noreturn]] void writtenVideoFails(const std::string &target, const std::string &what) {
  throw std::runtime_error(target + ": the written video " + what);
}

InputPtr openWrittenVideo(const std::string &path, const std::string &target) {
  AVFormatContext *raw = nullptr;
  if (avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, nullptr) < 0)
    writtenVideoFails(target, "does not open again: " + takeLastLibavError());
  InputPtr file(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0)
    writtenVideoFails(target, "cannot be read again: " + takeLastLibavError());
  return file;
}

// As many streams as were written, each of the codec written (a wrapped frame reads back as
// raw video).
void checkWrittenStreams(const AVFormatContext &file, const std::string &target,
                         const WrittenVideo &expected) {
  if (file.nb_streams != expected.streams.size())
    writtenVideoFails(target, "holds " + std::to_string(file.nb_streams) + " streams, " +
                                  std::to_string(expected.streams.size()) + " were written");
  for (unsigned i = 0; i < file.nb_streams; ++i)
    if (file.streams[i]->codecpar->codec_id != expected.streams[i] &&
        !(expected.streams[i] == AV_CODEC_ID_WRAPPED_AVFRAME &&
          file.streams[i]->codecpar->codec_id == AV_CODEC_ID_RAWVIDEO))
      writtenVideoFails(target, "has " + codecName(file.streams[i]->codecpar->codec_id) +
                                    " as stream " + std::to_string(i) + ", " +
                                    codecName(expected.streams[i]) + " was written");
}

// The pixel shape and field order as players read them: unknown shapes are square, unknown
// field orders progressive.
AVRational shapeAsPlayed(AVRational r) {
  return r.num > 0 && r.den > 0 ? r : AVRational{1, 1};
}
AVFieldOrder fieldOrderAsPlayed(AVFieldOrder order) {
  return order == AV_FIELD_UNKNOWN ? AV_FIELD_PROGRESSIVE : order;
}

void checkWrittenPixelShape(AVFormatContext &file, const std::string &target,
                            const WrittenVideo &expected) {
  const AVRational shape = shapeAsPlayed(
      av_guess_sample_aspect_ratio(&file, file.streams[expected.videoIndex], nullptr));
  const AVRational wantedShape = shapeAsPlayed(expected.sampleAspect);
  // GIF keeps the aspect in 64ths: within one of them is the same shape.
  if (std::fabs(av_q2d(shape) / av_q2d(wantedShape) - 1.0) > 1.0 / 64)
    writtenVideoFails(target, "has pixels of aspect " + std::to_string(shape.num) + ":" +
                                  std::to_string(shape.den) + ", " +
                                  std::to_string(wantedShape.num) + ":" +
                                  std::to_string(wantedShape.den) + " were written");
}

// A container with no field order of its own (WebM) plays interlaced frames as progressive:
// worth a note, not a failure. Any other difference is one.
void checkWrittenFieldOrder(const AVFormatContext &file, const std::string &target,
                            const WrittenVideo &expected, std::vector<std::string> &notes) {
  const AVFieldOrder order =
      fieldOrderAsPlayed(file.streams[expected.videoIndex]->codecpar->field_order);
  const AVFieldOrder wanted = fieldOrderAsPlayed(expected.fieldOrder);
  if (order == AV_FIELD_PROGRESSIVE && wanted != order)
    notes.push_back("records no field order: its " + fieldOrderName(expected.fieldOrder) +
                    " fields play as progressive");
  else if (order != wanted)
    writtenVideoFails(target, "has the field order " + fieldOrderName(order) + ", " +
                                  fieldOrderName(wanted) + " was written");
}

// What one pass over the video stream's packets found.
struct WrittenPackets {
  int64_t frames = 0;
  int64_t first = INT64_MAX, last = INT64_MIN; // presentation times
  int64_t lastKey = AV_NOPTS_VALUE;            // the last key frame's time
  int64_t sinceKey = 0;                        // packets from the last key frame on
  int64_t firstFrames = 0;                     // frames decoded from the first packets
};

// Every packet of the video stream: how many, over what time, and where the last key frame
// is; the first frame is decoded on the way when there is a decoder.
WrittenPackets readWrittenPackets(AVFormatContext &file, int index, AVCodecContext *decoder) {
  WrittenPackets seen;
  PacketPtr packet = newPacket();
  FramePtr decodedFrame = newFrame();
  while (av_read_frame(&file, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      ++seen.frames;
      const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (pts != AV_NOPTS_VALUE) {
        seen.first = std::min(seen.first, pts);
        seen.last = std::max(seen.last, pts);
      }
      if (packet->flags & AV_PKT_FLAG_KEY) {
        seen.lastKey = pts != AV_NOPTS_VALUE ? pts : seen.lastKey;
        seen.sinceKey = 0;
      }
      ++seen.sinceKey;
      if (decoder && seen.firstFrames == 0)
        seen.firstFrames = decodeSome(*decoder, packet.get(), *decodedFrame);
    }
    av_packet_unref(packet.get());
  }
  if (decoder && seen.firstFrames == 0)
    seen.firstFrames = decodeSome(*decoder, nullptr, *decodedFrame);
  return seen;
}

// The frame count exactly; the span from the first frame to the last give or take one frame
// (a container that times only some packets, MPEG program streams, reads back a frame short)
// and a tick of either clock.
void checkWrittenLength(const WrittenPackets &seen, const AVStream &stream,
                        const std::string &target, const WrittenVideo &expected) {
  if (seen.frames != expected.frames)
    writtenVideoFails(target, "holds " + std::to_string(seen.frames) + " video frames, " +
                                  std::to_string(expected.frames) + " were written");
  const int64_t duration = seen.last > seen.first ? seen.last - seen.first : 0;
  const int64_t wanted = av_rescale_q(expected.duration, expected.timeBase, stream.time_base);
  const AVRational rate = stream.avg_frame_rate;
  const int64_t frame =
      rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), stream.time_base) : 0;
  const int64_t slack = 1 + frame + av_rescale_q(1, expected.timeBase, stream.time_base);
  if (std::llabs(duration - wanted) > slack)
    writtenVideoFails(target, "lasts " + std::to_string(duration * av_q2d(stream.time_base)) +
                                  " s, " +
                                  std::to_string(expected.duration * av_q2d(expected.timeBase)) +
                                  " s were written");
}

// The last frames: from the last key frame to the end. Where seeking is not exact enough for
// that (MPEG-TS), the whole stream is decoded once more instead.
void checkWrittenEndDecodes(AVFormatContext &file, AVCodecContext &decoder, int index,
                            const WrittenPackets &seen, const std::string &path,
                            const std::string &target) {
  avcodec_flush_buffers(&decoder);
  const bool sought = seen.lastKey != AV_NOPTS_VALUE &&
                      av_seek_frame(&file, index, seen.lastKey, AVSEEK_FLAG_BACKWARD) >= 0;
  if (sought && decodeToEnd(file, decoder, index) >= std::max<int64_t>(1, seen.sinceKey))
    return;
  InputPtr again = openAgain(path);
  CodecPtr fresh = again ? openDecoder(*again->streams[index]) : nullptr;
  if (!fresh || decodeToEnd(*again, *fresh, index) < seen.frames)
    writtenVideoFails(target, "does not decode its last frames");
  takeLastLibavError();
}

} // namespace

std::vector<std::string> checkWrittenVideo(const std::string &path, const std::string &target,
                                           const WrittenVideo &expected) {
  std::vector<std::string> notes;
  InputPtr file = openWrittenVideo(path, target);
  checkWrittenStreams(*file, target, expected);
  checkWrittenPixelShape(*file, target, expected);
  checkWrittenFieldOrder(*file, target, expected, notes);

  const int index = expected.videoIndex;
  const AVStream &stream = *file->streams[index];
  CodecPtr decoder = openDecoder(stream);
  const WrittenPackets seen = readWrittenPackets(*file, index, decoder.get());
  checkWrittenLength(seen, stream, target, expected);
  if (!decoder)
    return notes; // nothing here decodes it; players may
  if (seen.firstFrames == 0)
    writtenVideoFails(target, "does not decode its first frame");
  checkWrittenEndDecodes(*file, *decoder, index, seen, path, target);
  return notes;
}

} // namespace rgbcurves
