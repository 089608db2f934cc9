#include "apps/rgbcurves/video/FrameMemory.h"

#include <malloc.h>

namespace rgbcurves {

void keepFreedFrameMemory() {
  // Fixed thresholds: the allocator's own adjust to the largest block freed so far, and then
  // trim the heap whenever two 1080p planes are free at its top.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

} // namespace rgbcurves
