// The vector rows built for AVX2 (this file's own target flags), 8 pixels at a time.
#define HX_VECTOR_NAMESPACE avx2
#define HX_VECTOR_LANES 8
#include "render/VectorRows.h"
