/*
 * Keeps up to two built code tables per thread, and hands one out when a frame's chain has the
 * same bits as the chain that built it. A lease finds the thread's slot for the format, compares
 * the slot's key with the frame's chain, and rebuilds table and key on a mismatch. The slot's
 * leased flag keeps a table from being rewritten while a lease still points at it. A lease points
 * into memory that goes with its thread, so it must be released before that thread ends.
 */
#include "render/CodeTableCache.h"

#include <bit>
#include <cstring>
#include <new>

#include "render/PageBlock.h"

namespace HXFilter {

struct HeldCodeTable {
  CodeTableKey key;
  CodeTable table;
  bool leased = false;
};

namespace {

constexpr uint8_t kHasX = 1, kHasY = 2, kHasD = 4;

// Tells apart curves whose floats agree but sit in different arrays: x and y give 3, x and d give
// 5.
uint8_t presenceOf(const CurveRef &curve) {
  return static_cast<uint8_t>((curve.x != nullptr ? kHasX : 0) | (curve.y != nullptr ? kHasY : 0) |
                              (curve.d != nullptr ? kHasD : 0));
}

// A negative n counts as 0, since cast to size_t it would become a huge copy length.
int32_t countOf(const CurveRef &curve) {
  return curve.n > 0 ? curve.n : 0;
}

const CurveRef *curvesOf(const RowCorrection &correction, int c) {
  const CurveRef *curves[4] = {&correction.master, &correction.red, &correction.green,
                               &correction.blue};
  return curves[c];
}

// The arrays of a curve the evaluation reads, in the key's order.
template <typename Visit> void forEachArray(const CurveRef &curve, Visit visit) {
  for (const float *array : {curve.x, curve.y, curve.d}) {
    if (array != nullptr)
      visit(array, static_cast<std::size_t>(countOf(curve)));
  }
}

// Four curves of 64 points with all three arrays give 768 words, which just fits kMaxWords; 65
// points give 780 and are refused.
std::size_t wordsOf(const RowCorrection &correction) {
  std::size_t words = 0;
  for (int c = 0; c < 4; ++c)
    forEachArray(*curvesOf(correction, c), [&](const float *, std::size_t n) { words += n; });
  return words;
}

// One thread's tables: "bgra" and "Bgra".
struct ThreadTables {
  HeldCodeTable formats[2];
  uint64_t builds = 0;
};

// A thread's tables, taken on its first table in memory of their own (PageBlock.h) and freed
// when the thread ends.
class ThreadTablesHolder {
public:
  ~ThreadTablesHolder() {
    // Placement new made the tables, so their destructor is called by hand, before the member
    // block_ goes.
    if (tables_ != nullptr)
      tables_->~ThreadTables();
  }
  ThreadTables *tables() {
    if (tables_ == nullptr && block_.take(sizeof(ThreadTables)))
      tables_ = new (block_.data()) ThreadTables;
    return tables_;
  }
  ThreadTables *tablesIfTaken() const { return tables_; }

private:
  PageBlock block_;
  ThreadTables *tables_ = nullptr;
};

thread_local ThreadTablesHolder tThreadTables;

} // namespace

bool CodeTableKey::hold(PixelFormatCode format, CorrectRowFunction correctRow,
                        const RowCorrection &correction, simd::Set set) {
  held_ = false;
  if (wordsOf(correction) > kMaxWords)
    return false;
  format_ = format;
  correctRow_ = correctRow;
  set_ = set;
  weightBits_ = std::bit_cast<uint32_t>(correction.constantWeight);
  uint32_t *next = bits_;
  for (int c = 0; c < 4; ++c) {
    const CurveRef &curve = *curvesOf(correction, c);
    counts_[c] = countOf(curve);
    present_[c] = presenceOf(curve);
    forEachArray(curve, [&](const float *array, std::size_t n) {
      std::memcpy(next, array, n * sizeof(float));
      next += n;
    });
  }
  held_ = true;
  return true;
}

// Counts and presence are compared before a curve's floats, so next stays within what hold wrote.
// Floats compare as bits: 0.0 and -0.0 differ.
bool CodeTableKey::matches(PixelFormatCode format, CorrectRowFunction correctRow,
                           const RowCorrection &correction, simd::Set set) const {
  if (!held_ || format != format_ || correctRow != correctRow_ || set != set_ ||
      std::bit_cast<uint32_t>(correction.constantWeight) != weightBits_)
    return false;
  const uint32_t *next = bits_;
  for (int c = 0; c < 4; ++c) {
    const CurveRef &curve = *curvesOf(correction, c);
    if (countOf(curve) != counts_[c] || presenceOf(curve) != present_[c])
      return false;
    bool same = true;
    forEachArray(curve, [&](const float *array, std::size_t n) {
      same = same && std::memcmp(next, array, n * sizeof(float)) == 0;
      next += n;
    });
    if (!same)
      return false;
  }
  return true;
}

bool CodeTableLease::take(PixelFormatCode format, CorrectRowFunction correctRow,
                          const RowCorrection &correction, float *workingRow, int32_t chunk,
                          simd::Set set) {
  // Releasing first lets a lease take its own table again instead of finding it leased.
  release();
  const int32_t codeMax = codeTableMax(format);
  ThreadTables *tables = codeMax > 0 ? tThreadTables.tables() : nullptr;
  if (tables == nullptr)
    return false;
  HeldCodeTable &held = tables->formats[codeMax == 255 ? 0 : 1];
  if (held.leased)
    return false;
  if (!held.key.matches(format, correctRow, correction, set)) {
    // The build overwrites the table even when it fails, so the old key must stop matching
    // beforehand.
    held.key.clear();
    // No code list is passed, so every entry is built and the table serves later frames whatever
    // codes they hold.
    if (!held.table.build(format, correctRow, correction, workingRow, chunk, set))
      return false;
    ++tables->builds;
    // A key too large to hold leaves the table to this frame alone.
    held.key.hold(format, correctRow, correction, set);
  }
  held.leased = true;
  held_ = &held;
  return true;
}

void CodeTableLease::release() {
  if (held_ != nullptr)
    held_->leased = false;
  held_ = nullptr;
}

const CodeTable &CodeTableLease::table() const {
  return held_->table;
}

// Asking does not allocate the tables: a thread that has none yet reports 0.
uint64_t threadCodeTableBuilds() {
  const ThreadTables *tables = tThreadTables.tablesIfTaken();
  return tables != nullptr ? tables->builds : 0;
}

} // namespace HXFilter
