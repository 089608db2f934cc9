// From the host's parameter values at one frame to what the renderer reads: the curve-point
// snapshot, the settings record with its qualifier, and the split of the frame into a
// corrected part and a copied part.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"
#include "params/ParameterIndex.h"
#include "render/CurveCorrectorSettings.h"

namespace HXFilter {

// The 128 point values, narrowed to single precision: [curve][slot], curve 0 master, 1 red,
// 2 green, 3 blue.
struct CurveSnapshot {
  float x[kCurveCount][kPointsPerCurve];
  float y[kCurveCount][kPointsPerCurve];
};

// Whether every record the render command reads is there.
bool hasRenderParameters(ParamRecord *const *parameters);

void takeCurveSnapshot(ParamRecord *const *parameters, CurveSnapshot *snapshot);

// numerator / denominator in double precision; false for a zero denominator.
bool hostRatioValue(HostRatio ratio, double *value);

QualifierSettings qualifierFromParameters(ParamRecord *const *parameters, const HostInput &input);

// The record for one frame; its curve arrays point into the snapshot.
void fillCurveCorrectorSettings(ParamRecord *const *parameters, const HostInput &input,
                                const CurveSnapshot &snapshot, CurveCorrectorSettings *settings);

// The part of the frame to correct, as a size shared by both views, and the rectangle the
// host copies from the input into the output.
struct FrameSplit {
  int32_t width;
  int32_t height;
  bool copyRest;
  HostRect rest;
};

// Both views are limited to what both frames hold, so nothing outside either is read or
// written; with the split view on, the corrected part is its percentage of the input,
// clamped into that common extent.
FrameSplit splitFrame(ParamRecord *const *parameters, const ImageBuffer &input,
                      const ImageBuffer &output);

} // namespace HXFilter
