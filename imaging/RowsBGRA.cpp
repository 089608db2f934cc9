// Rows of the BGRA family: float, 16-bit and 8-bit.
#include "imaging/ImageConversion.h"
#include "imaging/RowKernels.h"

namespace hximaging {

const RowSet kBGRARowSets[3] = {
    rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),
    rowSetOf<BGRA16Layout>(kIRFormatBGRA_16),
    rowSetOf<BGRA8Layout>(kIRFormatBGRA_8),
};

} // namespace hximaging
