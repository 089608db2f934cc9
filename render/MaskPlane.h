// The size of the frame's mask planes, checked: the pre-pass runs only for frames whose
// planes can be counted in memory and addressed by the blur's 32-bit row distance.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HXFilter {

// Elements of one width x height plane of floats, or false when the plane cannot exist.
bool maskPlaneElements(int32_t width, int32_t height, std::size_t *elements);

} // namespace HXFilter
