// The namespace of the row kernels' code. Each translation unit built for an instruction set of
// its own defines HX_IMAGING_KERNELS (avx2, avx512) before any include, so that its copies of
// the kernels' inline functions and templates are names of their own: the linker can never
// merge a copy built for a wide set into code that runs on any processor.
#pragma once

#ifndef HX_IMAGING_KERNELS
#define HX_IMAGING_KERNELS baseline
#endif
