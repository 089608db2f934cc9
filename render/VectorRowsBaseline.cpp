// The vector rows built for SSE2, the baseline of every x86-64 processor, 4 pixels at a time.
#define HX_VECTOR_NAMESPACE baseline
#define HX_VECTOR_LANES 4
#include "render/VectorRows.h"
