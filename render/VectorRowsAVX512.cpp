// The vector rows built for AVX512 (this file's own target flags), 16 pixels at a time.
#define HX_VECTOR_NAMESPACE avx512
#define HX_VECTOR_LANES 16
#include "render/VectorRows.h"
