// The namespace of the row kernels' code. Each translation unit built for an instruction set of
// its own is compiled with RGBCURVES_SIMD_NS naming the set (cmake/SimdTwins.cmake), so that its
// copies of the kernels' inline functions and templates are names of their own: the linker can
// never merge a copy built for a wide set into code that runs on any processor.
#pragma once

#if !defined(HX_IMAGING_KERNELS) && defined(RGBCURVES_SIMD_NS)
#define HX_IMAGING_KERNELS RGBCURVES_SIMD_NS
#elif !defined(HX_IMAGING_KERNELS)
#define HX_IMAGING_KERNELS baseline
#endif
