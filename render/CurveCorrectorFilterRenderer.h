// The effect's one concrete renderer: runs the row pipeline over a source and a destination
// view with one frame's settings. It owns nothing and keeps nothing between frames.
#pragma once

#include <cstdint>

#include "render/CurveCorrectorSettings.h"
#include "render/FilterRenderer.h"
#include "render/FrameView.h"

namespace HXFilter {

class CurveCorrectorFilterRenderer : public FilterRenderer {
public:
  static constexpr int32_t kSupportedFormatCount = 6;

  CurveCorrectorFilterRenderer();
  ~CurveCorrectorFilterRenderer() override;
  int32_t SupportedPixelFormats(const PixelFormatCode **formats) override;
  bool CapabilityFlag() override;
  // Corrects the source's width x height pixels into the destination; a null settings
  // address leaves both views alone. False when the frame was left alone for want of
  // memory (see CorrectFrame).
  virtual bool Render(const FrameView &source, const FrameView &destination,
                      const CurveCorrectorSettings *settings);

  // The row pipeline for one frame. Reads width x height pixels from the source and writes
  // as many into the destination; zero, negative or missing arguments do nothing. False,
  // with the destination untouched, when the memory the frame needs (the working row, the
  // curve tables) cannot be had; memory that only speeds a frame up falls back silently.
  bool CorrectFrame(const void *sourcePixels, int32_t sourceRowBytes, PixelFormatCode sourceFormat,
                    void *destinationPixels, int32_t destinationRowBytes,
                    PixelFormatCode destinationFormat, int32_t width, int32_t height,
                    const CurveCorrectorSettings *settings) const;

  // ---- Curves: natural cubic splines through the active points on a 0..255 scale ----

  // Active points of the master, red, green and blue curves: one more than the last slot
  // that is not (0, 0). False, with nothing written, when a place is missing.
  static bool CountActivePoints(const CurveCorrectorSettings &settings, int32_t *masterCount,
                                int32_t *redCount, int32_t *greenCount, int32_t *blueCount);
  // Second derivatives d[0..n-1] of the natural spline through (x[i], y[i]).
  static bool BuildSecondDerivatives(const float *x, const float *y, int32_t n, float *d);
  // The spline's value at v; false when the bracketing points share their X.
  static bool InterpolateSpline(const float *x, const float *y, const float *d, int32_t n, float v,
                                float *value);
  // The curve's value at v, continued by straight lines outside its points.
  static float EvaluateCurve(const float *x, const float *y, const float *d, int32_t n, float v);

private:
  PixelFormatCode supportedFormats[kSupportedFormatCount];
};

} // namespace HXFilter
