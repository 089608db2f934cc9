// Rows of the BGRA family: float, 16-bit and 8-bit.
#include "imaging/FastRowKernels.h"
#include "imaging/ImageConversion.h"

namespace hximaging {

const RowSet kBGRARowSets[2][3] = {
    {
        rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),
        rowSetOf<BGRA16Layout>(kIRFormatBGRA_16),
        rowSetOf<BGRA8Layout>(kIRFormatBGRA_8),
    },
    {
        fast::rowSetOf<BGRAFloatLayout>(kIRFormatBGRA_Float),
        fast::rowSetOf<BGRA16Layout>(kIRFormatBGRA_16),
        fast::rowSetOf<BGRA8Layout>(kIRFormatBGRA_8),
    },
};

} // namespace hximaging
