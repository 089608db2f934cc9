/* The records, callbacks and suites through which a host drives an effect.
 *
 * Plain C so that any host, in any language, can speak to the library. Layouts the
 * protocol fixes (the parameter record above all) are pinned by static assertions at
 * the end of this header; everything else is the host's to lay out. */
#ifndef RGBCURVES_INTERFACE_HOST_INTERFACE_H
#define RGBCURVES_INTERFACE_HOST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four ASCII characters, the first in the lowest byte ("BGra" is 0x61724742). */
typedef uint32_t PixelFormatCode;

#define HX_PIXEL_FORMAT(a, b, c, d)                                                                \
  ((PixelFormatCode)(uint8_t)(a) | ((PixelFormatCode)(uint8_t)(b) << 8) |                          \
   ((PixelFormatCode)(uint8_t)(c) << 16) | ((PixelFormatCode)(uint8_t)(d) << 24))

enum {
  kPixelFormatBGRA_Float = 0x61724742,    /* "BGra": 4 x float, B G R A */
  kPixelFormatVUYA601_Float = 0x61795556, /* "VUya": 4 x float, V U Y A, BT.601 */
  kPixelFormatVUYA709_8 = 0x61595576,     /* "vUYa": 4 x uint8, V U Y A, BT.709 */
  kPixelFormatBGRA_16 = 0x61726742,       /* "Bgra": 4 x uint16, B G R A */
  kPixelFormatVUYA601_16 = 0x61797556,    /* "Vuya": 4 x uint16, V U Y A, BT.601 */
  kPixelFormatBGRA_8 = 0x61726762,        /* "bgra": 4 x uint8, B G R A */
  kPixelFormatVUYA601_8 = 0x61797576,     /* "vuya": 4 x uint8, V U Y A, BT.601 */
  kPixelFormatVUYA709_Float = 0x41595556  /* "VUYA": 4 x float, V U Y A, BT.709 */
};

/* Bytes of one pixel of a format code: 16 (float), 8 (16-bit) or 4 (8-bit); 0 if unknown. */
static inline int32_t HX_BytesPerPixel(PixelFormatCode code) {
  switch (code) {
  case kPixelFormatBGRA_Float:
  case kPixelFormatVUYA601_Float:
  case kPixelFormatVUYA709_Float:
    return 16;
  case kPixelFormatBGRA_16:
  case kPixelFormatVUYA601_16:
    return 8;
  case kPixelFormatBGRA_8:
  case kPixelFormatVUYA601_8:
  case kPixelFormatVUYA709_8:
    return 4;
  default:
    return 0;
  }
}

/* Result codes. */
enum {
  kHostResultSuccess = 0,
  kHostResultNoGlobalData = 4,
  kHostResultBadPixelFormat = 514,
  kHostResultSuiteFailed = 516
};

/* Commands of the entry point. */
enum {
  kEffectCommandStartUp = 1,
  kEffectCommandShutDown = 3,
  kEffectCommandDefineParameters = 4,
  kEffectCommandRenderFrame = 11
};

/* Bits of HostOutput.flags. */
enum { kHostOutputFlagError = 0x100 };

/* A handle is the address of a block's address: the host may move the block. */
typedef void **HostHandle;

typedef struct HostRatio {
  int32_t numerator;
  uint32_t denominator;
} HostRatio;

typedef struct HostRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} HostRect;

/* One frame. The effect reads pixels, rowBytes, width and height; hostFormat is the host's
 * own record of the layout, which the effect learns only through GetPixelFormat. */
typedef struct ImageBuffer {
  void *pixels;
  int32_t rowBytes; /* may be negative: rows stored bottom-up */
  int32_t width;
  int32_t height;
  PixelFormatCode hostFormat;
} ImageBuffer;

/* ---- Parameter records ---- */

enum {
  kParamTypeCheckbox = 4,
  kParamTypePopup = 7,
  kParamTypeFloatSlider = 10,
  kParamTypeGroupStart = 13,
  kParamTypeGroupEnd = 14
};

enum { kParamNameCapacity = 32 };

typedef struct PopupParam {
  int32_t value; /* counted from 1 */
  int16_t choiceCount;
  int16_t defaultChoice; /* counted from 1 */
  const char *choices;   /* entries separated by '|' */
} PopupParam;

typedef struct CheckboxParam {
  int32_t value; /* 0 off, 1 on */
  uint8_t defaultValue;
  uint8_t reserved8;
  uint16_t reserved16;
  const char *label;
} CheckboxParam;

typedef struct FloatSliderParam {
  double value;
  double reservedValue;
  char text[32];
  float validMin;
  float validMax;
  float sliderMin;
  float sliderMax;
  float defaultValue;
  int16_t precision;
  uint16_t displayFlags;
  uint32_t sliderFlags;
  float step;        /* 0.05 on every slider */
  uint8_t reserved8; /* 0 on every slider */
  float scale;       /* 1.0 on every slider */
} FloatSliderParam;

typedef union ParamValue {
  PopupParam popup;
  CheckboxParam checkbox;
  FloatSliderParam slider;
  ImageBuffer frame; /* parameter 0, the input frame */
  unsigned char bytes[120];
} ParamValue;

typedef struct ParamRecord {
  int32_t identifier;
  uint32_t flags;
  int32_t reserved1;
  int32_t type;
  char name[kParamNameCapacity];
  uint32_t uiFlags;
  int32_t reserved2;
  ParamValue u;
} ParamRecord;

/* ---- String table handed to RegisterStrings ---- */

typedef struct StringTableEntry {
  const char *text; /* "$$$/path/key=default text"; null in the closing entry */
  int64_t reserved[3];
} StringTableEntry;

typedef struct StringTableDescriptor {
  const char *tableName;
  uint64_t entryCount; /* the closing entry included */
  StringTableEntry *entries;
} StringTableDescriptor;

/* ---- Callbacks and suites ---- */

enum { kHostMessageCapacity = 256 };

typedef struct HostCallbacks {
  /* *slot holds the StringTableDescriptor address on the way in, the string handle on the
   * way out. */
  int32_t (*RegisterStrings)(void **slot, int32_t key);
  const char *(*LookupString)(void *stringHandle, int32_t id, int32_t reserved1, int32_t reserved2);
  void (*ReleaseStrings)(void **slot);
  /* index -1 appends; the host copies the record and every text it points to. */
  int32_t (*AddParameter)(void *effectRef, int32_t index, const ParamRecord *record);
  HostHandle (*AllocateHandle)(uint64_t byteCount);
  void (*DisposeHandle)(HostHandle handle);
  int32_t (*CopyRegion)(void *effectRef, const ImageBuffer *source, ImageBuffer *destination,
                        const HostRect *sourceRect, const HostRect *destinationRect);
  /* Both copy at most capacity - 1 characters and always terminate the field. */
  void (*CopyText)(char *field, size_t capacity, const char *text);
  void (*WriteMessage)(char *field, size_t capacity, const char *text);
} HostCallbacks;

typedef struct HostSuiteServices {
  int32_t (*AcquireSuite)(const char *name, int32_t version, const void **table);
  int32_t (*ReleaseSuite)(const char *name, int32_t version);
} HostSuiteServices;

#define HX_PIXEL_FORMAT_SUITE "PF Pixel Format Suite"
#define HX_GROUP_PARAM_SUITE "PF Group Param Suite"

typedef struct PixelFormatSuite {
  int32_t (*ClearPixelFormats)(void *effectRef);
  int32_t (*AddPixelFormat)(void *effectRef, PixelFormatCode code);
  int32_t (*GetPixelFormat)(const ImageBuffer *buffer, PixelFormatCode *code);
} PixelFormatSuite;

typedef struct GroupParamSuite {
  /* Gives the group start just added (index -1) its group number; 0 on success. */
  int32_t (*SetGroupNumber)(void *effectRef, int32_t index, int32_t groupNumber);
} GroupParamSuite;

typedef struct HostInput {
  const HostCallbacks *callbacks;
  void *effectRef;
  HostRatio horizontalScale;
  HostRatio verticalScale;
  HostRatio pixelAspect;
  HostHandle globalData;
  const HostSuiteServices *suites; /* may be null */
} HostInput;

typedef struct HostOutput {
  uint32_t version;
  HostHandle globalData;
  int32_t parameterCount;
  uint32_t flags;
  char message[kHostMessageCapacity];
  uint32_t flags2;
} HostOutput;

typedef int32_t (*EffectMainFunction)(int32_t command, HostInput *input, HostOutput *output,
                                      ParamRecord **parameters, ImageBuffer *outputFrame);

#define HX_EFFECT_ENTRY_POINT "EffectMain"

#ifdef __cplusplus
}
#endif

/* ---- Layouts the protocol fixes ---- */
#ifdef __cplusplus
#define HX_STATIC_ASSERT static_assert
#else
#define HX_STATIC_ASSERT _Static_assert
#endif
HX_STATIC_ASSERT(offsetof(ParamRecord, name) == 16, "name at 16");
HX_STATIC_ASSERT(offsetof(ParamRecord, uiFlags) == 48, "second flags at 48");
HX_STATIC_ASSERT(offsetof(ParamRecord, u) == 56, "common part is 56 bytes");
HX_STATIC_ASSERT(sizeof(ParamValue) == 120, "per-type part is 120 bytes");
HX_STATIC_ASSERT(sizeof(ParamRecord) == 176, "record is 176 bytes");
HX_STATIC_ASSERT(offsetof(PopupParam, choiceCount) == 4, "popup count");
HX_STATIC_ASSERT(offsetof(PopupParam, defaultChoice) == 6, "popup default");
HX_STATIC_ASSERT(offsetof(PopupParam, choices) == 8, "popup choices");
HX_STATIC_ASSERT(offsetof(CheckboxParam, defaultValue) == 4, "checkbox default");
HX_STATIC_ASSERT(offsetof(CheckboxParam, label) == 8, "checkbox label");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, text) == 16, "slider text");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, validMin) == 48, "slider range");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, sliderMin) == 56, "slider second range");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, defaultValue) == 64, "slider default");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, precision) == 68, "slider precision");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, displayFlags) == 70, "slider flags 16");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, sliderFlags) == 72, "slider flags 32");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, step) == 76, "slider step");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, reserved8) == 80, "slider byte");
HX_STATIC_ASSERT(offsetof(FloatSliderParam, scale) == 84, "slider scale");
HX_STATIC_ASSERT(sizeof(StringTableEntry) == 32, "string entry is 32 bytes");
HX_STATIC_ASSERT(sizeof(StringTableDescriptor) == 24, "string descriptor is three words");
#undef HX_STATIC_ASSERT

#endif
