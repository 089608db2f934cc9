// The RenderFrame command: one frame from the host's parameter values.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

int32_t RenderFrameCommand(HostInput *input, HostOutput *output, ParamRecord **parameters,
                           ImageBuffer *outputFrame);

} // namespace HXFilter
