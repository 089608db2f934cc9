// The eight formats' conversions in one table, built from the kernels of the namespace K
// (the plain templates or a SIMD twin) in the including translation unit.
#pragma once

#include "imaging/ImageConversion.h"
#include "imaging/RowConversions.h"

#define HX_IMAGING_ROW_SETS(K)                                                                     \
  {                                                                                                \
    K::rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),                                             \
        K::rowSetOf<BGRA16Layout>(kIRFormatBGRA_16), K::rowSetOf<BGRA8Layout>(kIRFormatBGRA_8),    \
        K::rowSetOf<VUYA601FloatLayout>(kIRFormatVUYA601_Float),                                   \
        K::rowSetOf<VUYA709FloatLayout>(kIRFormatVUYA709_Float),                                   \
        K::rowSetOf<VUYA601_16Layout>(kIRFormatVUYA601_16),                                        \
        K::rowSetOf<VUYA601_8Layout>(kIRFormatVUYA601_8),                                          \
        K::rowSetOf<VUYA709_8Layout>(kIRFormatVUYA709_8)                                           \
  }
