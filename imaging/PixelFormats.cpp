/*
 * One constant table ties each format's host code, renderer number and backend fields together,
 * and each lookup is a linear scan of it. A host code becomes a backend record, which a second
 * scan turns into a format number. Scans return the first match, so codes, numbers and the family,
 * depth and matrix triple must each stay unique.
 */
#include "imaging/PixelFormats.h"

namespace hximaging {

// In the order the effect registers the codes.
const FormatInfo kFormats[kFormatCount] = {
    {kPixelFormatBGRA_Float, kIRFormatBGRA_Float, kFamilyBGRA, 32, 0, 16},
    {kPixelFormatVUYA601_Float, kIRFormatVUYA601_Float, kFamilyVUYA, 32, 601, 16},
    {kPixelFormatVUYA709_8, kIRFormatVUYA709_8, kFamilyVUYA, 8, 709, 4},
    {kPixelFormatBGRA_16, kIRFormatBGRA_16, kFamilyBGRA, 16, 0, 8},
    {kPixelFormatVUYA601_16, kIRFormatVUYA601_16, kFamilyVUYA, 16, 601, 8},
    {kPixelFormatBGRA_8, kIRFormatBGRA_8, kFamilyBGRA, 8, 0, 4},
    {kPixelFormatVUYA601_8, kIRFormatVUYA601_8, kFamilyVUYA, 8, 601, 4},
    {kPixelFormatVUYA709_Float, kIRFormatVUYA709_Float, kFamilyVUYA, 32, 709, 16},
};

// The result points into the constant table, so callers never free it.
const FormatInfo *findFormatByCode(PixelFormatCode code) {
  for (const FormatInfo &f : kFormats)
    if (f.code == code)
      return &f;
  return nullptr;
}

const FormatInfo *findFormatByNumber(int32_t number) {
  for (const FormatInfo &f : kFormats)
    if (f.number == number)
      return &f;
  return nullptr;
}

} // namespace hximaging

extern "C" {

HX_IMAGING_API BackendPixelFormat SDKToBEPixelFormat(PixelFormatCode code) {
  BackendPixelFormat backend = {0, 0, 0, 0};
  if (const hximaging::FormatInfo *f = hximaging::findFormatByCode(code)) {
    backend.family = f->family;
    backend.bitsPerChannel = f->bitsPerChannel;
    backend.matrix = f->matrix;
  }
  return backend;
}

HX_IMAGING_API int32_t BEToIRPixelFormat(BackendPixelFormat format) {
  // A non-zero reserved field rejects a record even if the rest matches.
  if (format.reserved != 0)
    return kIRFormatInvalid;
  // The matrix separates 8-bit VUYA into 2305 (601) and 2306 (709). An unknown code's all-zero
  // record matches no row.
  for (const hximaging::FormatInfo &f : hximaging::kFormats)
    if (f.family == format.family && f.bitsPerChannel == format.bitsPerChannel &&
        f.matrix == format.matrix)
      return f.number;
  return kIRFormatInvalid;
}

} // extern "C"
