// The exact table of an integer BGRA frame: where every pixel gets the same weight and the
// output is the composite or the mask, each output channel of a "bgra" or "Bgra" pixel is a
// function of the same channel's code alone. The table holds that function for every code,
// made by running the frame's own chain (conversion into the working layout, the row
// correction, conversion back) over a row of every code, so it holds the chain's bits by
// construction; a pixel then takes one lookup per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "interface/HostInterface.h"
#include "render/CodeTableLookup.h"
#include "render/CorrectRow.h"
#include "simd/InstructionSet.h"

namespace HXFilter {

// The highest code of a format's channels when its frames can take a table: 255 for "bgra",
// 65535 for "Bgra", 0 for the other formats.
int32_t codeTableMax(PixelFormatCode format);

// Whether a frame pays for its table: it has at least as many pixels as the table has codes.
bool codeTablePays(PixelFormatCode format, int64_t pixels);

// Whether a "Bgra" frame pays for finding its codes before its table is built: the pass over
// its pixels costs less than the entries it may spare, so it has few pixels per code.
bool codeListPays(PixelFormatCode format, int64_t pixels);

// The most codes a list may hold for its table to pay against the table of every code.
int32_t codeListMost();

class CodeTable {
public:
  // The table of format (codeTableMax above 0) through the chain: correctRow with correction
  // between the two conversions, chunk codes at a time in workingRow (chunk WorkingPixels
  // of room). False, with nothing held, when the heap has no room for a 16-bit table. The
  // lookups use the widest of set's vector forms there are. For "Bgra", codes16 (when not
  // null) lists the codeCount16 codes whose entries are built; no other entry may be read.
  bool build(PixelFormatCode format, CorrectRowFunction correctRow, const RowCorrection &correction,
             float *workingRow, int32_t chunk, simd::Set set, const uint16_t *codes16 = nullptr,
             int32_t codeCount16 = 0);

  // How many codes' entries the last build made: every code, or those listed.
  int32_t entriesBuilt() const { return entriesBuilt_; }

  // width pixels of the format from source into destination, which may be the same row.
  void applyRow(const void *source, void *destination, int32_t width) const;

private:
  PixelFormatCode format_ = 0;
  int32_t entriesBuilt_ = 0;
  // "bgra": entry [channel][code] is that channel's output code, shifted into its byte of a
  // little-endian pixel word; keepAlpha8_ when alpha's entries are the codes themselves.
  uint32_t pixels8_[4][256] = {};
  bool keepAlpha8_ = false;
  // The same entries as bytes for the lookup in registers (lookUpBytes_, where the set has
  // one): [channel][j] is the entries of codes 16 j .. 16 j + 15, repeated.
  alignas(kRunBytes) CodeRuns runs8_ = {};
  ByteLookup lookUpBytes_ = nullptr;
  // With alpha kept: entry b | g << 8 is the output blue and green of that pair of codes.
  std::unique_ptr<uint16_t[]> blueGreen8_;
  // "Bgra": planes16_[channel][code] is that channel's output code, in codes16_ (but see
  // gathered16_).
  std::unique_ptr<uint16_t[]> codes16_;
  const uint16_t *planes16_[4] = {};
  bool keepAlpha16_ = false;
  // Whether a code's entry sits at gatheredIndex(code) (PresentCodes.h): tables built for a
  // list of codes, whose codes then share few cache lines.
  bool gathered16_ = false;
};

} // namespace HXFilter
