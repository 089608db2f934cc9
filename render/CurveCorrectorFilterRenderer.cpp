/*
 * Bridges frame views to the row pipeline, unpacking both views into CorrectFrame's plain
 * arguments, and reports the pixel formats on offer.
 */
#include "render/CurveCorrectorFilterRenderer.h"

namespace HXFilter {

// Keep the list as long as kSupportedFormatCount: a shorter one compiles, but leaves
// value-initialised entries that SupportedPixelFormats still counts.
CurveCorrectorFilterRenderer::CurveCorrectorFilterRenderer()
    : supportedFormats{kPixelFormatBGRA_Float,    kPixelFormatBGRA_16,   kPixelFormatBGRA_8,
                       kPixelFormatVUYA601_Float, kPixelFormatVUYA709_8, kPixelFormatVUYA601_16} {}

CurveCorrectorFilterRenderer::~CurveCorrectorFilterRenderer() = default;

// Lends the member array itself, so the pointer lasts only as long as this renderer; null formats
// gets just the count.
int32_t CurveCorrectorFilterRenderer::SupportedPixelFormats(const PixelFormatCode **formats) {
  if (formats != nullptr)
    *formats = supportedFormats;
  return kSupportedFormatCount;
}

bool CurveCorrectorFilterRenderer::CapabilityFlag() {
  return true;
}

bool CurveCorrectorFilterRenderer::Render(const FrameView &source, const FrameView &destination,
                                          const CurveCorrectorSettings *settings) {
  // Counts as success, since false means the frame lacked memory.
  if (settings == nullptr)
    return true;
  // The destination's size is the caller's promise: it holds at least the source's.
  return CorrectFrame(source.pixels, source.rowBytes, source.format, destination.pixels,
                      destination.rowBytes, destination.format, source.width, source.height,
                      settings);
}

} // namespace HXFilter
