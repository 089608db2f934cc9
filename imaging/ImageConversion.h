/* Row conversion between the host's pixel formats and the float working layouts, and
 * transient scratch memory. C linkage: the effect and the host programs that convert
 * pictures themselves link the same shared library (libhximaging.so). The pixel formats,
 * their ranges, matrices and rounding rules are described in docs/pixel-formats.md. */
#ifndef RGBCURVES_IMAGING_IMAGE_CONVERSION_H
#define RGBCURVES_IMAGING_IMAGE_CONVERSION_H

#include <stddef.h>
#include <stdint.h>

#include "interface/HostInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HX_IMAGING_BUILD)
#define HX_IMAGING_API __attribute__((visibility("default")))
#else
#define HX_IMAGING_API
#endif

/* Image-renderer format numbers. 260 and 2309 are the two working layouts. */
enum {
  kIRFormatInvalid = 0,
  kIRFormatBGRA_8 = 257,         /* "bgra" */
  kIRFormatBGRA_16 = 258,        /* "Bgra" */
  kIRFormatBGRA_Float = 260,     /* "BGra", the colour working layout */
  kIRFormatVUYA601_8 = 2305,     /* "vuya" */
  kIRFormatVUYA709_8 = 2306,     /* "vUYa" */
  kIRFormatVUYA601_16 = 2307,    /* "Vuya" */
  kIRFormatVUYA601_Float = 2309, /* "VUya", the qualifier working layout */
  kIRFormatVUYA709_Float = 2310  /* "VUYA" */
};

/* Result codes of IR_Convert. */
enum {
  kIRResultSuccess = 0,
  kIRResultUnknownFormat = 1,   /* a format number that is none of the eight */
  kIRResultUnsupportedPair = 2, /* two known formats with no conversion between them */
  kIRResultBadArgument = 3      /* null row, negative size, channelCount != 4, misalignment */
};

/* The backend's description of a pixel format: an 8-byte value that only the two mapping
 * functions produce and read. All fields 0 for a code that is none of the eight. */
typedef struct BackendPixelFormat {
  uint16_t family;         /* 0 unknown, 1 BGRA, 2 VUYA */
  uint16_t bitsPerChannel; /* 8, 16, or 32 for float */
  uint16_t matrix;         /* 0 for BGRA, 601 or 709 for VUYA */
  uint16_t reserved;       /* always 0 */
} BackendPixelFormat;

HX_IMAGING_API BackendPixelFormat SDKToBEPixelFormat(PixelFormatCode code);
/* kIRFormatInvalid for a record that describes none of the eight formats. */
HX_IMAGING_API int32_t BEToIRPixelFormat(BackendPixelFormat format);

/* Converts height rows of width pixels. A row distance of 0 means rows packed tightly; a
 * negative one walks upwards. channelCount must be 4. Supported: any of the eight formats
 * into 260 or 2309, and 260 into any of the eight. Source and destination must not
 * overlap. Returns kIRResultSuccess or one of the codes above; on an error nothing is
 * written. */
HX_IMAGING_API int32_t IR_Convert(const void *source, int32_t sourceRowBytes, int32_t sourceFormat,
                                  void *destination, int32_t destinationRowBytes,
                                  int32_t destinationFormat, int32_t width, int32_t height,
                                  int32_t channelCount);

/* Returns a 16-byte-aligned block of byteCount bytes, or null; never aborts. Its contents
 * are undefined: a block may be one released earlier, kept for reuse. byteCount 0,
 * a byteCountAgain that differs, null out-pointers or a block the machine cannot hold give
 * null. The handle and cookie it hands out (both null on failure) go back to
 * IR_FreeTransientMemoryBlock. */
HX_IMAGING_API void *IR_AllocateTransientMemoryBlock(size_t byteCount, void **handle,
                                                     void **releaseCookie, size_t byteCountAgain);
/* Releases a block. A null handle, or a handle and cookie that allocate did not give
 * (or that were released already), are ignored. */
HX_IMAGING_API void IR_FreeTransientMemoryBlock(void *handle, void *releaseCookie);

/* For tests: blocks currently held, and making the k-th next allocation call (counting
 * every call with both out-pointers given) return null; k >= 1, 0 cancels. Thread-safe. */
HX_IMAGING_API int32_t IR_TestTransientBlocksHeld(void);
/* For tests: released blocks kept for reuse, and their bytes when bytes is given. */
HX_IMAGING_API int32_t IR_TestTransientBlocksKept(size_t *bytes);
HX_IMAGING_API void IR_TestFailTransientAllocation(int32_t k);

/* For tests and benchmarks: force (non-zero) or release (0) the plain row kernels, and whether
 * they are forced. The fast kernels give the same bits; the switch is there to show it. It
 * may be flipped between calls from any thread. The library reads no environment. The
 * effect holds a switch of its own, which its tests set beside this one. */
HX_IMAGING_API void IR_TestForcePlainPath(int32_t force);
HX_IMAGING_API int32_t IR_TestPlainPathForced(void);

/* For tests and benchmarks: the widest instruction set the row kernels may choose: 0 none
 * (the plain kernels), 1 the baseline (SSE2 on x86-64, NEON on aarch64), 2 AVX2, 3 AVX-512,
 * the default. A processor without a set never gets it, whatever the cap. */
HX_IMAGING_API void IR_TestCapInstructionSet(int32_t widest);
HX_IMAGING_API int32_t IR_TestInstructionSetCap(void);

#ifdef __cplusplus
}
#endif

#endif
