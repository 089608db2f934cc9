// Which kernel converts a row: by format number, on the path and with the kernel set the
// library's switch has chosen (once, and again only when a test changes the switch).
#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"
#include "simd/Twins.h"

namespace hximaging {

namespace twins {
RGBCURVES_SIMD_DECLARE_TWINS(RowSetTable, kRowSets)
}

namespace {

const simd::Twin<RowSetTable> kTwins[] = RGBCURVES_SIMD_TWINS(RowSetTable, twins, kRowSets);

const RowSetTable *tableOf(simd::Set set) {
  return set == simd::Set::Plain ? &kPlainRowSets : simd::twinFor(kTwins, set);
}

} // namespace

const RowSet *findRowSet(int32_t number, simd::Set set) {
  const RowSetTable *table = tableOf(set);
  if (table == nullptr)
    return nullptr;
  for (const RowSet &rows : table->sets)
    if (rows.number == number)
      return &rows;
  return nullptr;
}

const RowSet *findRowSet(int32_t number, Path path) {
  return findRowSet(number, path == Path::Plain ? simd::Set::Plain : simd::moduleSwitch().chosen());
}

Path chosenPath() {
  return simd::moduleSwitch().plainForced() ? Path::Plain : Path::Fast;
}

} // namespace hximaging

extern "C" HX_IMAGING_API void IR_TestCapInstructionSet(int32_t widest) {
  simd::moduleSwitch().setCap(static_cast<simd::Set>(widest < 0 ? 0 : widest));
}

extern "C" HX_IMAGING_API int32_t IR_TestInstructionSetCap(void) {
  return static_cast<int32_t>(simd::moduleSwitch().cap());
}

extern "C" HX_IMAGING_API void IR_TestForcePlainPath(int32_t force) {
  simd::moduleSwitch().forcePlain(force != 0);
}

extern "C" HX_IMAGING_API int32_t IR_TestPlainPathForced(void) {
  return simd::moduleSwitch().plainForced() ? 1 : 0;
}
