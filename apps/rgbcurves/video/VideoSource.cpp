/*
 * Opens a video for decoding in steps that each throw a one-line message on failure, and estimates
 * how many frames a stream holds. Frame sizes are checked twice: from the header before the probe,
 * then from the opened decoder. The returned source owns both container and decoder, so an
 * exception midway frees them.
 */
#include "apps/rgbcurves/video/VideoSource.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "apps/rgbcurves/pictures/PixelLimit.h"
#include "apps/rgbcurves/video/FileUrl.h"
#include "apps/rgbcurves/video/LibavErrors.h"

namespace rgbcurves {

namespace {

void checkFrameSize(const std::string &path, int64_t width, int64_t height, int64_t maxPixels) {
  checkPixelCount(path, width, height, maxPixels, "the video's frames are");
}

} // namespace

VideoSource openVideoSource(const std::string &path, int64_t maxPixels, int threads) {
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw std::runtime_error(path + ": no such file");
  VideoSource source;
  AVFormatContext *raw = nullptr;
  checkLibav(avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, nullptr),
             path + ": cannot read the video");
  // From here the container owns the context; raw stays a plain alias for the calls below.
  source.container.reset(raw);
  // The probe below decodes frames of every video stream: sizes the header gives are checked
  // first. A cover picture is copied, never decoded.
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream &stream = *raw->streams[i];
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
      checkFrameSize(path, stream.codecpar->width, stream.codecpar->height, maxPixels);
  }
  checkLibav(avformat_find_stream_info(raw, nullptr), path + ": cannot read the video");
  const AVCodec *codec = nullptr;
  // Asking for the codec too makes the search pass over streams without a decoder, and tells that
  // case apart from no video at all.
  source.videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (source.videoIndex == AVERROR_DECODER_NOT_FOUND)
    throw std::runtime_error(path + ": no decoder for its video stream");
  if (source.videoIndex < 0 || !codec)
    throw std::runtime_error(path +
                             (av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0
                                  ? ": holds audio only, no video to grade"
                                  : ": holds no video stream"));
  const AVStream &stream = source.videoStream();
  source.decoder.reset(avcodec_alloc_context3(codec));
  if (!source.decoder)
    throw std::bad_alloc();
  checkLibav(avcodec_parameters_to_context(source.decoder.get(), stream.codecpar),
             path + ": cannot set up the decoder");
  source.decoder->pkt_timebase = stream.time_base;
  // Must be set before avcodec_open2, which starts the threads; a negative count becomes 0,
  // libavcodec's automatic choice.
  source.decoder->thread_count = std::max(0, threads);
  checkLibav(avcodec_open2(source.decoder.get(), codec, nullptr),
             path + ": cannot open the decoder");
  const AVCodecContext &d = *source.decoder;
  if (d.width <= 0 || d.height <= 0 || d.pix_fmt == AV_PIX_FMT_NONE)
    throw std::runtime_error(path + ": the video stream gives no picture size or format");
  // The header may have given no size, or another one than the probe found.
  checkFrameSize(path, d.width, d.height, maxPixels);
  return source;
}

int64_t estimateFrameCount(const AVFormatContext &container, const AVStream &stream) {
  if (stream.nb_frames > 0)
    return stream.nb_frames;
  const AVRational rate = stream.avg_frame_rate;
  // An unknown duration is negative and fails this test. Ten seconds at 30000/1001 gives 299.7,
  // rounded to 300 frames.
  if (container.duration > 0 && rate.num > 0 && rate.den > 0)
    return av_rescale_q(container.duration, AVRational{1, AV_TIME_BASE}, av_inv_q(rate));
  return 0;
}

} // namespace rgbcurves
