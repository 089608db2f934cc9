// For tests of the row pipeline linked with the effect's code: whether frames take the plain
// rows only (no kernel cache, curve memo, counting search or constant weight). Their results
// are the same bits; the switch is there to show it. The effect itself never sets it. It is
// the conversion library's plain switch (IR_TestForcePlainPath): one switch for both.
#pragma once

namespace HXFilter {

void RenderTestForcePlainRows(bool force);
bool plainRowsForced();

} // namespace HXFilter
