// The DefineParameters command: declares the parameter set to the host, one record at a time.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

// 0 on success, with the parameter count (170) written. Otherwise the first non-zero code of
// the group suite's acquisition (516), of AddParameter or of the group suite, or 4 when the
// effect was not started up (no global data, hence no string handle).
int32_t DefineParametersCommand(HostInput *input, HostOutput *output);

} // namespace HXFilter
