// RenderFrame: one frame from the host's parameter values.
#include "render/RenderCommand.h"

#include "host/EffectCommands.h"
#include "host/PixelFormats.h"
#include "host/ReleaseQuietly.h"
#include "host/ScopeGuard.h"
#include "host/SuiteWrappers.h"
#include "render/CurveCorrectorFilterRenderer.h"
#include "render/FrameChecks.h"
#include "render/FrameSettings.h"

namespace HXFilter {

namespace {
constexpr int32_t kPixelFormatSuiteVersion = 1;

// A frame the effect could not render whole: the error flag and why, for the host's user.
void reportFailure(HostInput *input, HostOutput *output, const char *why) {
  output->flags |= kHostOutputFlagError;
  if (input->callbacks->WriteMessage != nullptr)
    input->callbacks->WriteMessage(output->message, kHostMessageCapacity, why);
}
} // namespace

int32_t RenderFrameCommand(HostInput *input, HostOutput *output, ParamRecord **parameters,
                           ImageBuffer *outputFrame) {
  if (input == nullptr || output == nullptr || input->callbacks == nullptr ||
      outputFrame == nullptr || !hasRenderParameters(parameters))
    return kEffectResultMissingRecords;

  const void *table = nullptr;
  int32_t result = AcquireSuiteChecked(input, output, HX_PIXEL_FORMAT_SUITE,
                                       kPixelFormatSuiteVersion, nullptr, &table);
  const bool suiteHeld = result == kHostResultSuccess;
  // Held until released below; released on any other way out too.
  ScopeGuard releaseSuite([input, output, suiteHeld] {
    if (suiteHeld)
      releaseQuietly([input, output] {
        ReleaseSuiteChecked(input, output, HX_PIXEL_FORMAT_SUITE, kPixelFormatSuiteVersion,
                            nullptr);
      });
  });

  // Without the suite the frame is taken to be "bgra", and nothing is checked.
  PixelFormatCode format = kPixelFormatBGRA_8;
  PixelFormatCode inputFormat = kPixelFormatBGRA_8;
  const ImageBuffer &inputFrame = parameters[INPUT_FRAME]->u.frame;
  if (suiteHeld) {
    const auto *suite = static_cast<const PixelFormatSuite *>(table);
    if (suite->GetPixelFormat != nullptr)
      suite->GetPixelFormat(outputFrame, &format);
    if (!isSupportedPixelFormat(format))
      return kHostResultBadPixelFormat; // the guard releases the suite; output untouched
    inputFormat = format;
    if (suite->GetPixelFormat != nullptr)
      suite->GetPixelFormat(&inputFrame, &inputFormat);
  }
  // Rows are read and written in one format: frames that do not hold them are refused
  // before anything is touched.
  RowDistances rows{};
  if (const char *why = checkFrames(inputFrame, inputFormat, *outputFrame, format, &rows)) {
    reportFailure(input, output, why);
    return kEffectResultBadFrame;
  }

  CurveSnapshot snapshot;
  takeCurveSnapshot(parameters, &snapshot);

  // A copy the host could not make leaves the rest of the output unwritten: the host hears
  // its own code back rather than a success.
  const FrameSplit split = splitFrame(parameters, inputFrame, *outputFrame);
  int32_t copyResult = kHostResultSuccess;
  if (split.copyRest) {
    copyResult = input->callbacks->CopyRegion(input->effectRef, &inputFrame, outputFrame,
                                              &split.rest, &split.rest);
  }

  const FrameView sourceView{rows.source, split.width, split.height, inputFrame.pixels, format};
  const FrameView destinationView{rows.destination, split.width, split.height, outputFrame->pixels,
                                  format};
  CurveCorrectorSettings settings{};
  fillCurveCorrectorSettings(parameters, *input, snapshot, &settings);

  CurveCorrectorFilterRenderer renderer;
  const bool rendered = renderer.Render(sourceView, destinationView, &settings);

  if (suiteHeld) {
    releaseSuite.dismiss();
    result = ReleaseSuiteChecked(input, output, HX_PIXEL_FORMAT_SUITE, kPixelFormatSuiteVersion,
                                 nullptr);
  }
  if (!rendered) {
    reportFailure(input, output, "RGBCurves: not enough memory to render this frame.");
    return kEffectResultNoMemory;
  }
  return result != kHostResultSuccess ? result : copyResult;
}

} // namespace HXFilter
