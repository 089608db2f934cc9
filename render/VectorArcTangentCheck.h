// Whether the vector rows may compute the hue's arc tangent themselves. Their lanes repeat the
// operations of one C library's atan2f (VectorArcTangent.h); another library may round some
// angle differently. So when the effect is loaded, every instruction set this processor has
// computes a fixed table of angles, and the lanes are used only if every one has the bits of
// this process's atan2f; otherwise the hue kernels keep the scalar call.
#pragma once

#include <cstddef>

namespace HXFilter {

// The answer of the check made at load time.
bool vectorArcTangentAgrees();

} // namespace HXFilter
