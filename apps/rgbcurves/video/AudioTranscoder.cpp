/*
 * Decodes a stream's audio packets and encodes them again with another codec. send() takes each
 * packet through the decoder and resampler into a sample queue, encodeQueued() cuts the queue into
 * frames of the encoder's size, and encode() hands finished packets to the caller's write
 * function. The queue is needed because decoded and encoded frames may differ in length. A last
 * send() with a null packet flushes every stage, and no packet may follow it.
 */
#include "apps/rgbcurves/video/AudioTranscoder.h"

#include <algorithm>
#include <stdexcept>

#include "apps/rgbcurves/video/LibavErrors.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace rgbcurves {
namespace {

// swr_free wants the address of the pointer, while a unique_ptr's deleter is given the pointer
// itself.
void freeResampler(SwrContext *context) {
  swr_free(&context);
}

// The source's rate when the encoder takes it, else the highest it takes (Opus: 48 kHz).
int sampleRateFor(const AVCodec &codec, int source) {
  // A null list means the codec names no restriction, so the source's rate is tried as it is.
  if (!codec.supported_samplerates)
    return source;
  int highest = 0;
  // The list ends with 0. A 44100 source against 48000, 24000 and 16000 finds no match and gets
  // 48000.
  for (const int *rate = codec.supported_samplerates; *rate != 0; ++rate) {
    if (*rate == source)
      return source;
    highest = std::max(highest, *rate);
  }
  return highest;
}

} // namespace

// Finds an encoder for the container's default audio codec, or null when it has none or the one
// found is experimental.
const AVCodec *containerAudioEncoder(const AVOutputFormat &container) {
  if (container.audio_codec == AV_CODEC_ID_NONE)
    return nullptr;
  if (container.audio_codec == AV_CODEC_ID_OPUS)
    if (const AVCodec *libopus = avcodec_find_encoder_by_name("libopus"))
      return libopus; // the native one is experimental
  const AVCodec *codec = avcodec_find_encoder(container.audio_codec);
  return codec && !(codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) ? codec : nullptr;
}

AudioTranscoder::AudioTranscoder(const AVStream &source, const AVCodec &codec, bool globalHeader,
                                 const std::string &target)
    : target_(target), resampler_(nullptr, freeResampler), queue_(nullptr, av_audio_fifo_free) {
  const std::string what = target + ": cannot encode the audio again as " + codec.name;
  const AVCodec *decoderCodec = avcodec_find_decoder(source.codecpar->codec_id);
  if (!decoderCodec)
    throw std::runtime_error(what + ": no decoder for " +
                             avcodec_get_name(source.codecpar->codec_id));
  decoder_.reset(avcodec_alloc_context3(decoderCodec));
  encoder_.reset(avcodec_alloc_context3(&codec));
  if (!decoder_ || !encoder_)
    throw std::bad_alloc();
  checkLibav(avcodec_parameters_to_context(decoder_.get(), source.codecpar), what);
  // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
  // carry.
  decoder_->pkt_timebase = source.time_base;
  checkLibav(avcodec_open2(decoder_.get(), decoderCodec, nullptr), what);

  AVCodecContext &e = *encoder_;
  e.sample_rate = sampleRateFor(codec, decoder_->sample_rate);
  // Takes the first format the encoder lists; the resampler below bridges any difference from the
  // decoder's.
  e.sample_fmt = codec.sample_fmts ? codec.sample_fmts[0] : decoder_->sample_fmt;
  checkLibav(av_channel_layout_copy(&e.ch_layout, &decoder_->ch_layout), what);
  // One tick is one sample, so the timestamps in encodeQueued() are plain sample counts.
  e.time_base = {1, e.sample_rate};
  // 48 kbit/s a channel but at least 64 in all: mono gets 64000, stereo 96000, six channels
  // 288000.
  e.bit_rate = std::max<int64_t>(64000, 48000 * int64_t(e.ch_layout.nb_channels));
  if (globalHeader)
    e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  checkLibav(avcodec_open2(&e, &codec, nullptr), what);

  SwrContext *resampler = nullptr;
  checkLibav(swr_alloc_set_opts2(&resampler, &e.ch_layout, e.sample_fmt, e.sample_rate,
                                 &decoder_->ch_layout, decoder_->sample_fmt, decoder_->sample_rate,
                                 0, nullptr),
             what);
  // Owned before swr_init is checked, so a failure there still frees it.
  resampler_.reset(resampler);
  checkLibav(swr_init(resampler), what);
  // Room for one sample is enough to start with, as writing to the queue enlarges it when needed.
  queue_.reset(av_audio_fifo_alloc(e.sample_fmt, e.ch_layout.nb_channels, 1));
  if (!queue_)
    throw std::bad_alloc();
}

void AudioTranscoder::send(const AVPacket *packet, const std::function<void(AVPacket &)> &write) {
  // The loop below empties the decoder on each call, so it has room for the next packet. A null
  // packet starts its draining.
  checkLibav(avcodec_send_packet(decoder_.get(), packet),
             target_ + ": cannot decode the source's audio");
  FramePtr decoded = newFrame();
  for (;;) {
    const int code = avcodec_receive_frame(decoder_.get(), decoded.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
      break;
    checkLibav(code, target_ + ": cannot decode the source's audio");
    FramePtr converted = newFrame();
    checkLibav(av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout),
               target_ + ": cannot convert the audio");
    // The layout, format and rate must be set before the conversion, which allocates the frame's
    // buffer from them.
    converted->format = encoder_->sample_fmt;
    converted->sample_rate = encoder_->sample_rate;
    checkLibav(swr_convert_frame(resampler_.get(), converted.get(), decoded.get()),
               target_ + ": cannot convert the audio");
    av_frame_unref(decoded.get());
    // The resampler may keep all of its input for later and return no samples.
    if (converted->nb_samples > 0 &&
        av_audio_fifo_write(queue_.get(), reinterpret_cast<void **>(converted->data),
                            converted->nb_samples) < converted->nb_samples)
      throw std::bad_alloc();
    // Encodes whole frames only; a remainder waits in the queue for the next samples.
    encodeQueued(false, write);
  }
  if (packet)
    return;
  // The end: what the resampler still holds, the last short frame, then the encoder's own.
  FramePtr rest = newFrame();
  checkLibav(av_channel_layout_copy(&rest->ch_layout, &encoder_->ch_layout),
             target_ + ": cannot convert the audio");
  rest->format = encoder_->sample_fmt;
  rest->sample_rate = encoder_->sample_rate;
  // A null input asks the resampler for the samples it has kept back.
  checkLibav(swr_convert_frame(resampler_.get(), rest.get(), nullptr),
             target_ + ": cannot convert the audio");
  if (rest->nb_samples > 0 &&
      av_audio_fifo_write(queue_.get(), reinterpret_cast<void **>(rest->data), rest->nb_samples) <
          rest->nb_samples)
    throw std::bad_alloc();
  encodeQueued(true, write);
  encode(nullptr, write);
}

void AudioTranscoder::encodeQueued(bool all, const std::function<void(AVPacket &)> &write) {
  // A frame size of 0 means the encoder takes any length, so 1024 is used as a convenient cut.
  const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
  // With 2500 samples queued and frames of 1024, two frames go out and 452 samples stay; when all
  // is set, those go out as a last short frame.
  while (av_audio_fifo_size(queue_.get()) >= frameSize ||
         (all && av_audio_fifo_size(queue_.get()) > 0)) {
    FramePtr frame = newFrame();
    const int queued = std::min(frameSize, av_audio_fifo_size(queue_.get()));
    // An encoder that takes no short last frame gets it padded with silence.
    const bool padded =
        queued < frameSize && !(encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    frame->nb_samples = padded ? frameSize : queued;
    checkLibav(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout),
               target_ + ": cannot encode the audio");
    frame->format = encoder_->sample_fmt;
    frame->sample_rate = encoder_->sample_rate;
    checkLibav(av_frame_get_buffer(frame.get(), 0), target_ + ": cannot encode the audio");
    if (padded)
      av_samples_set_silence(frame->data, 0, frameSize, encoder_->ch_layout.nb_channels,
                             encoder_->sample_fmt);
    // Overwrites only the first queued samples, so any padding after them keeps the silence
    // written above.
    av_audio_fifo_read(queue_.get(), reinterpret_cast<void **>(frame->data), queued);
    // Frames start at 0, 1024, 2048 and so on; padding counts as samples sent.
    frame->pts = samplesSent_;
    samplesSent_ += frame->nb_samples;
    encode(frame.get(), write);
  }
}

void AudioTranscoder::encode(AVFrame *frame, const std::function<void(AVPacket &)> &write) {
  // A null frame tells the encoder that the input has ended, and the loop then collects its
  // remaining packets.
  checkLibav(avcodec_send_frame(encoder_.get(), frame), target_ + ": cannot encode the audio");
  PacketPtr packet = newPacket();
  for (;;) {
    const int code = avcodec_receive_packet(encoder_.get(), packet.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
      return;
    checkLibav(code, target_ + ": cannot encode the audio");
    write(*packet);
    // The packet is reused on the next round, so write must take what it needs before it returns.
    av_packet_unref(packet.get());
  }
}

} // namespace rgbcurves
