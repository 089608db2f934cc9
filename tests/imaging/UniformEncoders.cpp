// Built once per instruction set, in a kernel namespace of its own (see KernelNamespace.h).
#include "tests/imaging/UniformEncoders.h"

#include "imaging/VectorRowKernels.h"

namespace imaging_test::twins::RGBCURVES_SIMD_NS {

namespace {

using namespace hximaging;

template <class C> constexpr RowConversion encoder() {
  return &vec::convertRow<BGRAFloatLayout, Layout<C, C, C, C, Space::BGRA>>;
}

} // namespace

extern const UniformEncoders kUniformEncoders;
const UniformEncoders kUniformEncoders = {
    {encoder<Luma8>(), encoder<Chroma8>(), encoder<Luma16>(), encoder<Chroma16>()}};

} // namespace imaging_test::twins::RGBCURVES_SIMD_NS
