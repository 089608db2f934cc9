#include "render/MaskPlane.h"

#include <limits>

namespace HXFilter {

bool maskPlaneElements(int32_t width, int32_t height, std::size_t *elements) {
  if (width <= 0 || height <= 0)
    return false;
  // The blur steps through a plane by width * 4 bytes, a signed 32-bit row distance.
  if (width > std::numeric_limits<int32_t>::max() / static_cast<int32_t>(sizeof(float)))
    return false;
  std::size_t count = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                             &count))
    return false;
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(float))
    return false;
  *elements = count;
  return true;
}

} // namespace HXFilter
