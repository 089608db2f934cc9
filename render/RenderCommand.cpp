// Placeholder until the render command lands.
#include "render/RenderCommand.h"

namespace HXFilter {

int32_t RenderFrameCommand(HostInput *, HostOutput *, ParamRecord **, ImageBuffer *) {
  return 0;
}

} // namespace HXFilter
