// The plan of one frame: everything CorrectFrame decides once, before its row loop — the
// curve tables, the kernel and where the weights come from, the route the rows take and the
// row function with the resources it reads (softened mask, kernel cache, curve memos, code
// table). The plan owns those resources and releases them when it goes.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"
#include "render/CodeTable.h"
#include "render/CorrectRow.h"
#include "render/CurveCorrectorSettings.h"
#include "render/CurveMemo.h"
#include "render/FloatBlock.h"
#include "render/KernelCache.h"
#include "render/VectorKernelSettings.h"
#include "simd/InstructionSet.h"

namespace HXFilter {

enum class FrameRoute {
  Rows,      // each row converted into the working layout, corrected, converted back
  CodeTable, // each row looked up in the frame's code table, straight from source
};

// The frame's source and destination and their common size, as CorrectFrame is handed them.
struct FrameRegion {
  const void *sourcePixels;
  int32_t sourceRowBytes;
  PixelFormatCode sourceFormat;
  void *destinationPixels;
  int32_t destinationRowBytes;
  PixelFormatCode destinationFormat;
  int32_t width;
  int32_t height;
};

class FramePlan {
public:
  FramePlan() = default;
  FramePlan(const FramePlan &) = delete;
  FramePlan &operator=(const FramePlan &) = delete;

  // Plans the frame with workingRow (width WorkingPixels) as the scratch row; the mask
  // pre-pass runs here. False when the curve tables cannot be had: nothing is to be done.
  bool prepare(const FrameRegion &region, const CurveCorrectorSettings &settings,
               float *workingRow);

  FrameRoute route() const { return route_; }
  // The instruction set of the frame's row function (Plain for the scalar rows).
  simd::Set instructionSet() const { return instructionSet_; }
  CorrectRowFunction correctRow() const { return correctRow_; }
  const RowCorrection &correction() const { return correction_; }
  // Row y of the softened mask, or null when the weights do not come from it.
  const float *maskRow(int32_t y) const;
  const CodeTable &codeTable() const { return codeTable_; }

private:
  // What the choices below share: settled once, from the settings, the processor and the
  // frame's size, before any resource is taken.
  struct FrameFacts {
    bool plainRows;       // the plain rows are forced
    int64_t pixels;       // of the frame
    CurvePath evaluated;  // how the curves are evaluated where nothing stands in for them
    simd::Set widest;     // the widest vector rows there are, or Plain
    bool kernelInLanes;   // the vector rows can compute the kernel's weights lane by lane
    OutputMode mode;      // of the output
    WeightSource weights; // settled by chooseWeightSource, after the mask pre-pass
  };

  bool buildCurveTables(const CurveCorrectorSettings &settings);
  FrameFacts settleFacts(const FrameRegion &region, const CurveCorrectorSettings &settings);
  LaneKernelCache *chooseKernelCache(const FrameFacts &facts);
  void buildMaskIfSoftened(const FrameRegion &region, const FrameFacts &facts,
                           LaneKernelCache *laneCache, float *workingRow);
  WeightSource chooseWeightSource(const FrameFacts &facts);
  CorrectRowFunction chooseEvaluatedRow(const FrameFacts &facts, simd::Set *set) const;
  bool chooseCodeTable(const FrameRegion &region, const FrameFacts &facts, float *workingRow);
  CurvePath chooseCurvePath(const FrameRegion &region, const FrameFacts &facts, float *workingRow);
  void chooseRowKernel(const FrameFacts &facts, CurvePath curvePath);
  void chooseVectorKernel(const FrameFacts &facts, LaneKernelCache *laneCache);

  FrameRoute route_ = FrameRoute::Rows;
  simd::Set instructionSet_ = simd::Set::Plain;
  CorrectRowFunction correctRow_ = nullptr;
  RowCorrection correction_{};
  int32_t width_ = 0;
  FloatBlock curveTables_[4];
  KernelCache kernelCache_;
  LaneKernelCache laneCache_; // the cache as the vector rows ask it, with how well it answers
  FloatBlock mask_;
  CurveMemos memos_;
  CodeTable codeTable_;
  VectorKernelSettings vectorKernel_{};
};

} // namespace HXFilter
