#include "apps/rgbcurves/video/EncoderChoice.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "apps/rgbcurves/video/LibavErrors.h"

namespace rgbcurves {
namespace {

constexpr unsigned fourcc(const char (&tag)[5]) {
  return unsigned(tag[0]) | unsigned(tag[1]) << 8 | unsigned(tag[2]) << 16 | unsigned(tag[3]) << 24;
}

// The tag, when the container names codecs by tags and knows this one for the codec; the
// QuickTime family would otherwise pick one of its own (AVC-Intra for 10-bit 4:2:2 H.264,
// hev1 for HEVC) that many players refuse.
unsigned tagIfKnown(const AVOutputFormat &container, AVCodecID codec, unsigned tag) {
  if (!container.codec_tag)
    return 0;
  return av_codec_get_id(container.codec_tag, tag) == codec ? tag : 0;
}

const AVCodec *encoderFor(AVCodecID codec, const char *preferred) {
  if (const AVCodec *named = avcodec_find_encoder_by_name(preferred))
    return named;
  return avcodec_find_encoder(codec);
}

bool offers(const AVCodec *codec, AVPixelFormat format) {
  for (const AVPixelFormat *f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == format)
      return true;
  return false;
}

AVPixelFormat bestFormat(const AVCodec *codec, AVPixelFormat decoded) {
  if (!codec->pix_fmts)
    return decoded;
  // Players take these codecs in 4:2:0 YUV: a source that is not YUV (RGB, a palette, grey)
  // goes there at 8 or 10 bits by its depth, not to 4:4:4 or RGB H.264 that few can play.
  // A YUV source keeps its subsampling (4:2:2 stays 4:2:2).
  const AVPixFmtDescriptor *source = av_pix_fmt_desc_get(decoded);
  const bool yuv = source && !(source->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
                   source->nb_components >= 3;
  const bool delivery = codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC ||
                        codec->id == AV_CODEC_ID_VP9;
  if (delivery && !yuv) {
    const bool deep = source && source->comp[0].depth > 8;
    if (deep && offers(codec, AV_PIX_FMT_YUV420P10LE))
      return AV_PIX_FMT_YUV420P10LE;
    if (offers(codec, AV_PIX_FMT_YUV420P))
      return AV_PIX_FMT_YUV420P;
  }
  if (offers(codec, decoded))
    return decoded;
  const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(decoded);
  const int alpha = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA) ? 1 : 0;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, decoded, alpha, nullptr);
}

std::string containerName(const AVOutputFormat &container) {
  return container.long_name ? container.long_name : container.name;
}

} // namespace

namespace {

int discardBytes(void *, uint8_t *, int size) {
  return size;
}

// A muxer without a codec table is asked by writing a header, to nowhere, for one stream
// of the codec: its own checks say whether it takes it (MPEG-TS takes H.264, GIF only GIF).
bool muxerAccepts(const AVOutputFormat &container, AVCodecID codec) {
  const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec);
  if (!descriptor)
    return false;
  AVFormatContext *raw = nullptr;
  if (avformat_alloc_output_context2(&raw, &container, nullptr, nullptr) < 0 || !raw)
    return false;
  OutputPtr context(raw);
  AVStream *stream = avformat_new_stream(raw, nullptr);
  const int bufferSize = 4096;
  auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
  AVIOContext *sink =
      buffer ? avio_alloc_context(buffer, bufferSize, 1, nullptr, nullptr, discardBytes, nullptr)
             : nullptr;
  if (!stream || !sink) {
    av_free(buffer);
    return false;
  }
  AVCodecParameters &p = *stream->codecpar;
  p.codec_type = descriptor->type;
  p.codec_id = codec;
  if (p.codec_type == AVMEDIA_TYPE_VIDEO) {
    p.width = 64;
    p.height = 48;
    p.format = AV_PIX_FMT_YUV420P;
  } else if (p.codec_type == AVMEDIA_TYPE_AUDIO) {
    p.sample_rate = 48000;
    p.format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&p.ch_layout, 2);
  }
  stream->time_base = {1, 25};
  raw->pb = sink;
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The header, not only the set-up: some muxers check their streams only there.
  const int answer = avformat_write_header(raw, nullptr);
  takeLastLibavError(); // the muxer's refusal is the answer here, not an error
  raw->pb = nullptr;    // the closer must not close what it did not open
  av_freep(&sink->buffer);
  avio_context_free(&sink);
  return answer >= 0;
}

} // namespace

bool containerHolds(const AVOutputFormat &container, AVCodecID codec) {
  const int answer = avformat_query_codec(&container, codec, FF_COMPLIANCE_NORMAL);
  if (answer >= 0)
    return answer == 1;
  return muxerAccepts(container, codec);
}

EncoderChoice chooseEncoder(const EncoderRequest &request, const AVOutputFormat &container,
                            const AVCodecParameters &source, AVPixelFormat decoded,
                            const std::string &output) {
  EncoderChoice choice;
  if (!request.name.empty()) {
    choice.codec = avcodec_find_encoder_by_name(request.name.c_str());
    if (!choice.codec || choice.codec->type != AVMEDIA_TYPE_VIDEO)
      throw std::runtime_error("unknown video encoder \"" + request.name +
                               "\": expected a name that ffmpeg -encoders lists, such as "
                               "libx264 or ffv1");
    if (!containerHolds(container, choice.codec->id))
      throw std::runtime_error(output + ": the " + containerName(container) +
                               " container cannot hold " + choice.codec->name + " video");
  } else if (source.codec_id == AV_CODEC_ID_PRORES &&
             containerHolds(container, AV_CODEC_ID_PRORES)) {
    choice.codec = encoderFor(AV_CODEC_ID_PRORES, "prores_ks");
    choice.profile = source.profile;
  } else if (source.codec_id == AV_CODEC_ID_HEVC && containerHolds(container, AV_CODEC_ID_HEVC)) {
    choice.codec = encoderFor(AV_CODEC_ID_HEVC, "libx265");
  } else if (containerHolds(container, AV_CODEC_ID_H264)) {
    choice.codec = encoderFor(AV_CODEC_ID_H264, "libx264");
  } else if (container.video_codec != AV_CODEC_ID_NONE) {
    choice.codec = avcodec_find_encoder(container.video_codec);
  }
  if (!choice.codec)
    throw std::runtime_error(output + ": no encoder is available for the " +
                             containerName(container) +
                             " container: choose one with --encoder NAME (ffmpeg -encoders "
                             "lists them)");
  choice.pixelFormat = bestFormat(choice.codec, decoded);
  if (choice.codec->id == AV_CODEC_ID_H264)
    choice.codecTag = tagIfKnown(container, AV_CODEC_ID_H264, fourcc("avc1"));
  else if (choice.codec->id == AV_CODEC_ID_HEVC)
    choice.codecTag = tagIfKnown(container, AV_CODEC_ID_HEVC, fourcc("hvc1"));
  return choice;
}

void applyEncoderSettings(AVCodecContext &encoder, AVDictionary **options,
                          const EncoderRequest &request, const EncoderChoice &choice) {
  const std::string name = choice.codec->name;
  const auto has = [&](const char *option) {
    return encoder.priv_data && av_opt_find(encoder.priv_data, option, nullptr, 0, 0);
  };
  const auto refuse = [&](const std::string &option) {
    throw std::runtime_error(option + ": the encoder " + name + " has no such setting");
  };
  // Grading, not compressing: visually lossless unless told otherwise.
  const bool x26x = name == "libx264" || name == "libx265";
  const bool vpx = name == "libvpx-vp9" || name == "libvpx";
  if (request.crf) {
    if (!has("crf"))
      refuse("--crf");
    av_dict_set_int(options, "crf", *request.crf, 0);
  } else if (request.bitRate == 0 && (x26x || vpx)) {
    av_dict_set_int(options, "crf", name == "libx265" ? 20 : x26x ? 18 : 24, 0);
  }
  if (vpx && request.bitRate == 0)
    encoder.bit_rate = 0; // constant quality: crf alone
  if (request.bitRate > 0)
    encoder.bit_rate = request.bitRate;
  if (!request.preset.empty()) {
    if (has("preset"))
      av_dict_set(options, "preset", request.preset.c_str(), 0);
    else if (has("deadline"))
      av_dict_set(options, "deadline", request.preset.c_str(), 0);
    else
      refuse("--encoder-preset");
  } else if (vpx) {
    av_dict_set(options, "deadline", "good", 0);
    av_dict_set(options, "cpu-used", "4", 0);
    av_dict_set(options, "row-mt", "1", 0);
  }
  // A key frame every two seconds: files seek well in editors, and the check of the finished
  // file decodes at most one such group to reach the last frame.
  if (x26x || vpx) {
    const double rate =
        encoder.framerate.num > 0 && encoder.framerate.den > 0 ? av_q2d(encoder.framerate) : 25.0;
    encoder.gop_size = std::max(1, int(rate * 2 + 0.5));
  }
  if (choice.profile != FF_PROFILE_UNKNOWN)
    encoder.profile = choice.profile;
  // x265 prints its banner and statistics itself, past the libraries' log.
  if (name == "libx265" && !request.verbose)
    av_dict_set(options, "x265-params", "log-level=error", 0);
}

int64_t parseBitRate(const std::string &text) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception &) {
    used = 0;
  }
  const std::string unit = text.substr(used);
  double scale = 0;
  if (unit.empty())
    scale = 1;
  else if (unit == "k" || unit == "K")
    scale = 1e3;
  else if (unit == "m" || unit == "M")
    scale = 1e6;
  if (used == 0 || scale == 0 || !(value > 0) || value * scale > 1e12)
    throw std::runtime_error("--bitrate " + text +
                             ": expected bits per second, such as 8000000, 8000k or 8M");
  return int64_t(value * scale);
}

} // namespace rgbcurves
