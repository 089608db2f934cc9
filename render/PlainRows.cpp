#include "render/PlainRows.h"

#include "imaging/ImageConversion.h"

namespace HXFilter {

// The conversion library holds the switch, so that one call forces the plain path of both.
void RenderTestForcePlainRows(bool force) {
  IR_TestForcePlainPath(force ? 1 : 0);
}

bool plainRowsForced() {
  return IR_TestPlainPathForced() != 0;
}

} // namespace HXFilter
