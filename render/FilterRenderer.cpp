/*
 * Offers 8-bit BGRA as the one supported format; the address handed out points into the renderer,
 * so it is valid only during its lifetime.
 */
#include "render/FilterRenderer.h"

namespace HXFilter {

FilterRenderer::FilterRenderer() : baseFormat(kPixelFormatBGRA_8) {}

FilterRenderer::~FilterRenderer() = default;

void FilterRenderer::ReservedHook1() {}

void FilterRenderer::ReservedHook2() {}

int32_t FilterRenderer::SupportedPixelFormats(const PixelFormatCode **formats) {
  if (formats != nullptr)
    *formats = &baseFormat;
  return 1;
}

bool FilterRenderer::CapabilityFlag() {
  return false;
}

} // namespace HXFilter
