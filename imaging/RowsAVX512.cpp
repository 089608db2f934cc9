// The twins built with this file's own target flags (AVX512); chosen only on a processor
// that has the set. Decoding an integer BGRA row is the plain loop, which the compiler
// vectorises to the set's full width; encoding one is the AVX2 encoder (EncodeAVX2.h); every
// other conversion is the SSE2 twin, which beats what the compiler makes of its plain loop.
#define HX_IMAGING_KERNELS avx512
#include "imaging/EncodeAVX2.h"
#include "imaging/FastRowKernels.h"
#include "imaging/RowsTable.h"

namespace hximaging {

namespace {

template <class L> constexpr RowSet widerCoding(int32_t number) {
  RowSet set = fast::rowSetOf<L>(number);
  set.toBGRAFloat = &convertRow<L, BGRAFloatLayout>;
  set.fromBGRAFloat = &vec256::encodeRow<L>;
  return set;
}

} // namespace

const RowSet kAVX512RowSets[kRowSetCount] = {
    fast::rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),
    widerCoding<BGRA16Layout>(kIRFormatBGRA_16),
    widerCoding<BGRA8Layout>(kIRFormatBGRA_8),
    fast::rowSetOf<VUYA601FloatLayout>(kIRFormatVUYA601_Float),
    fast::rowSetOf<VUYA709FloatLayout>(kIRFormatVUYA709_Float),
    fast::rowSetOf<VUYA601_16Layout>(kIRFormatVUYA601_16),
    fast::rowSetOf<VUYA601_8Layout>(kIRFormatVUYA601_8),
    fast::rowSetOf<VUYA709_8Layout>(kIRFormatVUYA709_8),
};

} // namespace hximaging
