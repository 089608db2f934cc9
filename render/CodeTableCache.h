// The code tables a thread built last, one per integer BGRA format, kept across frames: a
// table is a function of its chain alone (the format, the row function and its instruction
// set, the curves and the one weight), so a frame whose chain has the same bits as the held
// table's takes the table as it is. Each rendering thread holds its own, so frames rendered at
// once share nothing and nothing is locked; a small frame no longer pays 65,536 codes through
// the chain every time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/HostInterface.h"
#include "render/CodeTable.h"
#include "render/CorrectRow.h"
#include "simd/InstructionSet.h"

namespace HXFilter {

// Everything a code table's chain reads, as bits: equal keys give equal tables.
class CodeTableKey {
public:
  // The arrays' floats a key holds: four curves of 64 points, more than a host ever gives.
  static constexpr std::size_t kMaxWords = 4 * 3 * 64;

  // Holds the chain's key; false, matching nothing after, when its curves have more points.
  bool hold(PixelFormatCode format, CorrectRowFunction correctRow, const RowCorrection &correction,
            simd::Set set);
  bool matches(PixelFormatCode format, CorrectRowFunction correctRow,
               const RowCorrection &correction, simd::Set set) const;
  void clear() { held_ = false; }

private:
  bool held_ = false;
  PixelFormatCode format_ = 0;
  CorrectRowFunction correctRow_ = nullptr;
  simd::Set set_ = simd::Set::Plain;
  uint32_t weightBits_ = 0;
  int32_t counts_[4] = {};
  uint8_t present_[4] = {}; // bit 0 x, bit 1 y, bit 2 d
  uint32_t bits_[kMaxWords] = {};
};

struct HeldCodeTable;

// A plan's hold on its thread's table for one format, for as long as the plan reads it: a plan
// prepared meanwhile on the same thread finds the table leased and builds its own rather than
// rewrite this one. Released when it goes.
class CodeTableLease {
public:
  CodeTableLease() = default;
  ~CodeTableLease() { release(); }
  CodeTableLease(const CodeTableLease &) = delete;
  CodeTableLease &operator=(const CodeTableLease &) = delete;

  // Leases the thread's table of the chain (CodeTable::build's arguments), as it is when its
  // key matches, else built anew. False, with nothing leased, for a format without tables,
  // a table leased already, or a heap without room.
  bool take(PixelFormatCode format, CorrectRowFunction correctRow, const RowCorrection &correction,
            float *workingRow, int32_t chunk, simd::Set set);
  void release();
  // The leased table; only while taken.
  const CodeTable &table() const;

private:
  HeldCodeTable *held_ = nullptr;
};

// How many tables the calling thread has built into its held ones, for the tests that show
// a frame takes the table it holds.
uint64_t threadCodeTableBuilds();

} // namespace HXFilter
