// The library's only export, and the wall that no exception passes.
#include "host/EffectCommands.h"
#include "interface/HostInterface.h"

extern "C" __attribute__((visibility("default"))) int32_t
EffectMain(int32_t command, HostInput *input, HostOutput *output, ParamRecord **parameters,
           ImageBuffer *outputFrame) {
  try {
    return HXFilter::DispatchCommand(command, input, output, parameters, outputFrame);
  } catch (...) {
    // The host learns of the failure by code and flag; a message would mean calling back into
    // the host that may have thrown.
    if (output != nullptr)
      output->flags |= kHostOutputFlagError;
    return HXFilter::kEffectResultInternalError;
  }
}
