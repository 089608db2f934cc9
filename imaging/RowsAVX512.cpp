// The twins built with this file's own target flags (AVX512); chosen only on a processor
// that has the set. Eight pixels at a time (RowKernelsAVX2.h); encoding the full-range BGRA
// formats is one run of values (EncodeAVX2.h).
#define HX_IMAGING_KERNELS avx512
#include "imaging/EncodeAVX2.h"
#include "imaging/RowKernelsAVX2.h"
#include "imaging/RowsTable.h"

namespace hximaging {

namespace {

template <class L> constexpr RowSet fullRangeBGRA(int32_t number) {
  RowSet set = vec256::rowSetOf<L>(number);
  set.fromBGRAFloat = &vec256::encodeRow<L>;
  return set;
}

} // namespace

const RowSet kAVX512RowSets[kRowSetCount] = {
    vec256::rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),
    fullRangeBGRA<BGRA16Layout>(kIRFormatBGRA_16),
    fullRangeBGRA<BGRA8Layout>(kIRFormatBGRA_8),
    vec256::rowSetOf<VUYA601FloatLayout>(kIRFormatVUYA601_Float),
    vec256::rowSetOf<VUYA709FloatLayout>(kIRFormatVUYA709_Float),
    vec256::rowSetOf<VUYA601_16Layout>(kIRFormatVUYA601_16),
    vec256::rowSetOf<VUYA601_8Layout>(kIRFormatVUYA601_8),
    vec256::rowSetOf<VUYA709_8Layout>(kIRFormatVUYA709_8),
};

} // namespace hximaging
