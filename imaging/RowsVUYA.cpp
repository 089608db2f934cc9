// Rows of the V, U, Y, A family: BT.601 float, 16-bit and 8-bit; BT.709 float and 8-bit.
#include "imaging/FastRowKernels.h"
#include "imaging/ImageConversion.h"

namespace hximaging {

const RowSet kVUYARowSets[2][5] = {
    {
        rowSetOf<VUYA601FloatLayout>(kIRFormatVUYA601_Float),
        rowSetOf<VUYA709FloatLayout>(kIRFormatVUYA709_Float),
        rowSetOf<VUYA601_16Layout>(kIRFormatVUYA601_16),
        rowSetOf<VUYA601_8Layout>(kIRFormatVUYA601_8),
        rowSetOf<VUYA709_8Layout>(kIRFormatVUYA709_8),
    },
    {
        fast::rowSetOf<VUYA601FloatLayout>(kIRFormatVUYA601_Float),
        fast::rowSetOf<VUYA709FloatLayout>(kIRFormatVUYA709_Float),
        fast::rowSetOf<VUYA601_16Layout>(kIRFormatVUYA601_16),
        fast::rowSetOf<VUYA601_8Layout>(kIRFormatVUYA601_8),
        fast::rowSetOf<VUYA709_8Layout>(kIRFormatVUYA709_8),
    },
};

} // namespace hximaging
