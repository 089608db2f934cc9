#include "host/HostInterface.h"

extern "C" __attribute__((visibility("default"))) int32_t
EffectMain(int32_t, HostInput*, HostOutput*, ParamRecord**, ImageBuffer*) {
  return 0;
}
