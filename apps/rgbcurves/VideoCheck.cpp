/*
 * Reopens a finished video and throws unless it matches what was written. checkWrittenVideo first
 * compares the streams, then reads all packets once to count the video frames and note the
 * earliest time, the latest time and the last key frame. Those times then steer two seeks, each
 * followed by decodeToEnd on the same decoder, to prove that the first and last frames decode. The
 * file is opened by path, while messages name target.
 */
#include "apps/rgbcurves/VideoCheck.h"

#include <algorithm>
#include <stdexcept>

#include "apps/rgbcurves/LibavErrors.h"
#include "apps/rgbcurves/LibavObjects.h"

namespace rgbcurves {
namespace {

std::string codecName(AVCodecID id) {
  return avcodec_get_name(id);
}

// Decodes from where the demuxer stands to the end of the stream; returns the number of
// frames that came out and the presentation time of the last.
int64_t decodeToEnd(AVFormatContext &file, AVCodecContext &decoder, int index, bool firstOnly,
                    int64_t &lastPts) {
  PacketPtr packet = newPacket();
  FramePtr frame = newFrame();
  int64_t decoded = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(&decoder, frame.get()) >= 0) {
      ++decoded;
      lastPts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
      av_frame_unref(frame.get());
    }
  };
  // With firstOnly, reading stops after the first packet that yields a frame. A packet the decoder
  // refuses is passed over; the caller judges by the count and the last time.
  while (!(firstOnly && decoded > 0) && av_read_frame(&file, packet.get()) >= 0) {
    if (packet->stream_index == index)
      if (avcodec_send_packet(&decoder, packet.get()) >= 0)
        receive();
    av_packet_unref(packet.get());
  }
  // Decoders hold frames back for reordering, so a null packet is sent to drain them. After that
  // the decoder takes no more packets until it is flushed.
  if (!(firstOnly && decoded > 0)) {
    avcodec_send_packet(&decoder, nullptr);
    receive();
  }
  return decoded;
}

} // namespace

void checkWrittenVideo(const std::string &path, const std::string &target,
                       const WrittenVideo &expected) {
  const auto fail = [&](const std::string &what) {
    throw std::runtime_error(target + ": the written video " + what);
  };
  AVFormatContext *raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
    fail("does not open again: " + takeLastLibavError());
  InputPtr file(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0)
    fail("cannot be read again: " + takeLastLibavError());
  if (raw->nb_streams != expected.streams.size())
    fail("holds " + std::to_string(raw->nb_streams) + " streams, " +
         std::to_string(expected.streams.size()) + " were written");
  for (unsigned i = 0; i < raw->nb_streams; ++i)
    if (raw->streams[i]->codecpar->codec_id != expected.streams[i])
      fail("has " + codecName(raw->streams[i]->codecpar->codec_id) + " as stream " +
           std::to_string(i) + ", " + codecName(expected.streams[i]) + " was written");

  // Every packet of the video stream: how many, over what time, and the last key frame.
  const int index = expected.videoIndex;
  const AVStream *stream = raw->streams[index];
  PacketPtr packet = newPacket();
  // Packets arrive in decoding order, where presentation times can go back and forth, so the span
  // is taken from the minimum and maximum. The starting extremes give way to the first time seen.
  int64_t frames = 0, first = INT64_MAX, last = INT64_MIN;
  int64_t lastKey = AV_NOPTS_VALUE;
  while (av_read_frame(raw, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      ++frames;
      const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (pts != AV_NOPTS_VALUE) {
        first = std::min(first, pts);
        last = std::max(last, pts);
        if (packet->flags & AV_PKT_FLAG_KEY)
          lastKey = std::max(lastKey == AV_NOPTS_VALUE ? pts : lastKey, pts);
      }
    }
    av_packet_unref(packet.get());
  }
  if (frames != expected.frames)
    fail("holds " + std::to_string(frames) + " video frames, " + std::to_string(expected.frames) +
         " were written");
  // The same span from the first frame to the last, give or take a tick of either clock.
  const int64_t duration = last > first ? last - first : 0;
  const int64_t wanted = av_rescale_q(expected.duration, expected.timeBase, stream->time_base);
  // With frames written at 1/25 and a stream clock of 1/1000, one written tick is 40 stream ticks
  // and slack is 41. A duration of 99 ticks becomes 3960, so 3919 to 4001 passes.
  const int64_t slack = 1 + av_rescale_q(1, expected.timeBase, stream->time_base);
  if (std::llabs(duration - wanted) > slack)
    fail("lasts " + std::to_string(duration * av_q2d(stream->time_base)) + " s, " +
         std::to_string(expected.duration * av_q2d(expected.timeBase)) + " s were written");

  const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec)
    return; // nothing here decodes it; players may
  CodecPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
    fail("cannot be decoded: " + takeLastLibavError());
  decoder->thread_count = 0; // as many as there are cores: the last group of pictures is long
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
    fail("cannot be decoded: " + takeLastLibavError());
  int64_t lastPts = AV_NOPTS_VALUE;
  // The packet pass left the demuxer at the end of the file, so it has to seek back before
  // decoding. If no packet had a time, first is still INT64_MAX and 0 is used.
  if (av_seek_frame(raw, index, first == INT64_MAX ? 0 : first, AVSEEK_FLAG_BACKWARD) < 0 ||
      decodeToEnd(*raw, *decoder, index, true, lastPts) == 0)
    fail("does not decode its first frame");
  // The first run may have left frames inside the decoder or drained it; without the flush they
  // could mix into the second run or stop it from taking packets.
  avcodec_flush_buffers(decoder.get());
  // Decoding starts at the last key frame to avoid going through the whole video, and the last
  // frame to come out must carry the latest time found in the packets.
  if (lastKey == AV_NOPTS_VALUE || av_seek_frame(raw, index, lastKey, AVSEEK_FLAG_BACKWARD) < 0 ||
      decodeToEnd(*raw, *decoder, index, false, lastPts) == 0 || lastPts != last)
    fail("does not decode its last frame");
  takeLastLibavError();
}

} // namespace rgbcurves
