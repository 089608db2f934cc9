// Built with -mavx2, in a kernel namespace of its own (see KernelNamespace.h).
#define HX_IMAGING_KERNELS uniform_encoders_avx2

#include "tests/imaging/UniformEncoders.h"

#include "imaging/RowKernelsAVX2.h"

namespace imaging_test {

namespace {

using namespace hximaging;

template <class C> RowConversion encoder() {
  return &vec256::convertRow<BGRAFloatLayout, Layout<C, C, C, C, Space::BGRA>>;
}

} // namespace

RowConversion avx2UniformEncoder(VideoCoding coding) {
  switch (coding) {
  case VideoCoding::Luma8:
    return encoder<Luma8>();
  case VideoCoding::Chroma8:
    return encoder<Chroma8>();
  case VideoCoding::Luma16:
    return encoder<Luma16>();
  case VideoCoding::Chroma16:
    return encoder<Chroma16>();
  }
  return nullptr;
}

} // namespace imaging_test
