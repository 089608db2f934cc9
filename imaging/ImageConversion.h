/* Row conversion between the host's pixel formats and the float working layouts, and
 * transient scratch memory. C linkage: the effect and every host-side program link the
 * same shared library (libhximaging.so). */
#ifndef RGBCURVES_IMAGING_IMAGE_CONVERSION_H
#define RGBCURVES_IMAGING_IMAGE_CONVERSION_H

#include <stddef.h>
#include <stdint.h>

#include "host/HostInterface.h"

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
  kIRFormatBGRA_8 = 257,
  kIRFormatBGRA_16 = 258,
  kIRFormatBGRA_Float = 260,      /* the colour working layout */
  kIRFormatVUYA601_8 = 2305,
  kIRFormatVUYA709_8 = 2306,
  kIRFormatVUYA601_16 = 2307,
  kIRFormatVUYA601_Float = 2309,  /* the qualifier working layout */
  kIRFormatVUYA709_Float = 2310
};

/* Result codes of IR_Convert. */
enum {
  kIRResultSuccess = 0,
  kIRResultUnknownFormat = 1,
  kIRResultUnsupportedPair = 2,
  kIRResultBadArgument = 3
};

/* The backend's description of a pixel format: an opaque 8-byte value that only the two
 * mapping functions produce and read. */
typedef struct BackendPixelFormat {
  int32_t family; /* 0 unknown, 1 BGRA, 2 VUYA */
  int32_t detail; /* bits per channel and matrix */
} BackendPixelFormat;

HX_IMAGING_API BackendPixelFormat SDKToBEPixelFormat(PixelFormatCode code);
HX_IMAGING_API int32_t BEToIRPixelFormat(BackendPixelFormat format);

/* Converts height rows of width pixels. A row distance of 0 means rows packed tightly.
 * channelCount must be 4. Source and destination must not overlap. */
HX_IMAGING_API int32_t IR_Convert(const void* source, int32_t sourceRowBytes,
                                  int32_t sourceFormat, void* destination,
                                  int32_t destinationRowBytes, int32_t destinationFormat,
                                  int32_t width, int32_t height, int32_t channelCount);

/* Returns a 16-byte-aligned block of byteCount bytes, or null; never aborts. The handle and
 * cookie it hands out go back to IR_FreeTransientMemoryBlock. */
HX_IMAGING_API void* IR_AllocateTransientMemoryBlock(size_t byteCount, void** handle,
                                                     void** releaseCookie,
                                                     size_t byteCountAgain);
HX_IMAGING_API void IR_FreeTransientMemoryBlock(void* handle, void* releaseCookie);

/* For tests: blocks currently held, and making the k-th next allocation fail (k >= 1;
 * 0 cancels). */
HX_IMAGING_API int32_t IR_TestTransientBlocksHeld(void);
HX_IMAGING_API void IR_TestFailTransientAllocation(int32_t k);

#ifdef __cplusplus
}
#endif

#endif
