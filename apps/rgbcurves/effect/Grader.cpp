/*
 * Drives one host instance of the effect from start-up to rendered pictures. The constructor
 * starts the effect and then has it define its parameters; a non-zero result from either step
 * throws, so a constructed Grader is ready for a look. The look and pixel aspect set on it persist
 * from one picture to the next, and gradeInto converts the picture, renders it and converts it
 * back where the formats differ.
 */
#include "apps/rgbcurves/effect/Grader.h"

#include <stdexcept>
#include <string>

namespace rgbcurves {
namespace {

std::string withMessage(const std::string &what, int32_t result, const hostkit::Host &host) {
  std::string text = what + " (result " + std::to_string(result) + ")";
  if (host.output().message[0] != '\0')
    text += ": " + std::string(host.output().message);
  return text;
}

} // namespace

Grader::Grader(std::shared_ptr<hostkit::EffectLibrary> library) : host_(std::move(library)) {
  host_.setRecordCalls(false); // a video makes millions of callbacks: keep memory flat
  if (const int32_t result = host_.startUp(); result != 0)
    throw std::runtime_error(withMessage("the effect did not start", result, host_));
  if (const int32_t result = host_.defineParameters(); result != 0)
    throw std::runtime_error(
        withMessage("the effect did not define its parameters", result, host_));
}

// The reset comes first so that nothing of an earlier look remains where the new one is silent.
void Grader::setLook(const std::vector<presets::Assignment> &look) {
  host_.resetValues();
  presets::apply(look, host_);
}

void Grader::setPixelAspect(HostRatio aspect) {
  pixelAspect_ = aspect;
}

Picture Grader::grade(const Picture &picture, PixelFormatCode format) {
  Picture result;
  gradeInto(picture, format, result);
  return result;
}

// With equal formats the effect renders straight into result while reading picture, so the two
// must be different objects. If rendering fails in that case, result may already have been resized
// or partly written.
void Grader::gradeInto(const Picture &picture, PixelFormatCode format, Picture &result) {
  // The scale ratios are 1: the host hands the effect full-resolution frames.
  host_.setRatios({1, 1}, {1, 1}, pixelAspect_);
  Picture converted;
  const Picture *source = &picture;
  if (format != picture.format) {
    converted = convertPicture(picture, format);
    source = &converted;
  }
  Picture rendered;
  Picture &target = format == picture.format ? result : rendered;
  // Allocates only on a mismatch; the rendered buffer of the converting path starts out empty and
  // is allocated on every call.
  if (target.width != source->width || target.height != source->height || target.format != format ||
      target.pixels.empty())
    target = Picture(source->width, source->height, format);
  // The effect only reads its input frame.
  const hostkit::Frame input{const_cast<uint8_t *>(source->pixels.data()), source->rowBytes(),
                             source->width, source->height, format};
  const int32_t code = host_.render(input, target.frame());
  if (code != 0)
    throw std::runtime_error(withMessage(
        "the effect failed to render a " + std::to_string(picture.width) + "x" +
            std::to_string(picture.height) + " frame in \"" + hostkit::formatName(format) + "\"",
        code, host_));
  if (&target == &rendered)
    result = convertPicture(rendered, picture.format);
}

} // namespace rgbcurves
