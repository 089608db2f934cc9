// Whether the vector rows may compute the hue's arc tangent themselves. Their lanes repeat the
// operations of the scalar replica (qualifier/ArcTangent.h, VectorArcTangent.h); a compiler or
// an instruction set that rounded some step otherwise would give other angles. So when the
// effect is loaded, every instruction set this processor has computes a fixed table of angles,
// and the lanes are used only if every one has the replica's bits; otherwise the hue kernels
// keep the scalar replica. The command line's `info` runs the same check and reports it.
#pragma once

#include <cstddef>

namespace HXFilter {

// The answer of the check made at load time.
bool vectorArcTangentAgrees();

} // namespace HXFilter
