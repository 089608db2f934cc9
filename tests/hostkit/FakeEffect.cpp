// A small effect library that uses the host the way the real effect does: a string table
// registered at start-up, global data in a handle, pixel formats through the suite, nested
// groups with group numbers, texts in reused working buffers, and a render that reads the
// values by index. Built in several variants to exercise the loader:
//   FAKE_NO_SECTION      no descriptor section
//   FAKE_NO_ENTRY        the entry point is not exported
//   FAKE_BAD_DESCRIPTOR  the descriptor claims 12 properties
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interface/HostInterface.h"

namespace {

// ---- Descriptor ----

struct ResourceBytes {
  // A fixed buffer, because the descriptor is built at compile time. A write past its 512 bytes
  // would stop the build.
  std::array<uint8_t, 512> bytes{};
  // Both the number of bytes used and the next position to write.
  size_t size = 0;

  constexpr void byte(uint8_t value) { bytes[size++] = value; }
  constexpr void word16(uint32_t value) {
    byte(uint8_t(value));
    byte(uint8_t(value >> 8));
  }
  constexpr void word32(uint32_t value) {
    word16(value & 0xFFFF);
    word16(value >> 16);
  }
  // Stored as a little-endian word with the first character in the most significant byte.
  constexpr void code(const char *text) {
    word32(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3])));
  }
  // Adds nothing when the size is already aligned, so calling it after a complete value does no
  // harm.
  constexpr void fill() {
    while (size % 4 != 2) { // properties start 10 bytes in: align relative to that
      byte(0);
    }
  }
  // Writes the header only. The caller must then write exactly as many data bytes as announced,
  // and call fill() when that is no multiple of 4.
  constexpr void property(const char *key, uint32_t length) {
    code("Q7VX");
    code(key);
    word32(0);
    word32(length);
  }
  constexpr void pascalString(const char *key, const char *text) {
    uint32_t length = 0;
    while (text[length] != '\0') {
      ++length;
    }
    // The announced length already includes the zeros that fill() adds: "HostKit Fake" has 12
    // characters, needs 13 bytes with its length byte, and is announced as 16.
    property(key, (length + 1 + 3) / 4 * 4);
    byte(uint8_t(length));
    for (uint32_t i = 0; i < length; ++i) {
      byte(uint8_t(text[i]));
    }
    fill();
  }
  // Needs no fill, as its data is exactly 4 bytes.
  constexpr void number(const char *key, uint32_t value) {
    property(key, 4);
    word32(value);
  }
};

constexpr ResourceBytes buildDescriptor() {
  ResourceBytes r;
  r.word16(1);
  r.word32(0);
#ifdef FAKE_BAD_DESCRIPTOR
  // Eleven properties are still written, so only the count is wrong in this variant.
  r.word32(12);
#else
  r.word32(11);
#endif
  r.property("kind", 4);
  r.code("eFKT");
  r.pascalString("name", "$$$/Test/Name=Fake Effect");
  r.pascalString("catg", "$$$/Test/Category=Testing");
  r.property("8664", 12);
  // Looping over the literal includes its terminator, which gives 11 bytes. The fill below adds
  // the twelfth that the header announces.
  for (char c : "EffectMain") { // with its NUL
    r.byte(uint8_t(c));
  }
  r.fill();
  r.number("ePVR", 2);
  r.number("eSVR", 13);
  r.number("eVER", 0x10001);
  // Announces 2 bytes, so the fill after it is not counted in any length.
  r.property("eINF", 2);
  r.word16(0);
  r.fill();
  r.number("eGLO", 0x8040);
  r.pascalString("eMNA", "HostKit Fake");
  r.number("hxFL", 8);
  return r;
}

// A compile-time constant, so that its size can serve as a template argument below.
constexpr ResourceBytes kBuilt = buildDescriptor();

// Copies only the N bytes in use. The unused rest of the 512-byte buffer would otherwise follow
// the last property in the section, and a decoder refuses bytes there.
template <size_t N> constexpr std::array<uint8_t, N> trimmed() {
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) {
    out[i] = kBuilt.bytes[i];
  }
  return out;
}

#ifndef FAKE_NO_SECTION
// Nothing in the program refers to this array, so gnu::used keeps it from being dropped.
[[gnu::section(".pipl.16000"), gnu::used]] constexpr std::array<uint8_t, kBuilt.size> kDescriptor =
    trimmed<kBuilt.size>();
#endif

// ---- String table ----

StringTableEntry gEntries[] = {
    {"$$$/Test/k0000=Fake effect^nNo rights reserved", {0, 0, 0}},
    {"$$$/Test/kStrShowSplitView=Show Split View", {0, 0, 0}},
    {"$$$/Test/kStrOutput=Output", {0, 0, 0}},
    {"$$$/Test/kStrOutputChoices=Composite|Luma", {0, 0, 0}},
    {"$$$/Test/kStrPercent=Split View Percent", {0, 0, 0}},
    {"$$$/Test/kStrChannels=Channels", {0, 0, 0}},
    {"$$$/Test/kStrMCPoint16X=Point 16 X Master Channel Curve", {0, 0, 0}},
    {"$$$/Test/kStrMCPoint1Y=Point 1 Y Master Channel Curve", {0, 0, 0}},
    {"$$$/Test/kStrSecondary=Secondary Color Correction", {0, 0, 0}},
    {"$$$/Test/kStrSpace= ", {0, 0, 0}},
    {"$$$/Test/kStrHue=Hue", {0, 0, 0}},
    {"$$$/Test/kStrUnused=Unused", {0, 0, 0}},
    {"$$$/Test/kStrInvert=Invert", {0, 0, 0}},
    {"$$$/Test/kStrInvertChoices=None|Invert Limit Color|Invert Mask", {0, 0, 0}},
    {"NoKeyAtAll", {0, 0, 0}},
    {"$$$/Test/kStrEquation=a=b", {0, 0, 0}},
    {nullptr, {-1, -1, 0}},
};
// The count takes in the closing null entry: 17 in total, with texts at ids 0 to 15. Instances in
// one process share this table, and each registers it for itself. The probes also use its address
// as a handle that the host never gave out.
StringTableDescriptor gTable = {"FX", sizeof gEntries / sizeof gEntries[0], gEntries};

// ---- Parameters ----

struct Definition {
  // Separate from the parameter's index, which comes from the position in the table: identifier
  // 170 is at index 13.
  int32_t identifier;
  int32_t type;
  // Position in gEntries, used as the string id.
  int32_t nameId; // -1: no name
  uint32_t flags;
  uint32_t uiFlags;
  // -1 where the type has no such text.
  int32_t textId; // a popup's choices, a checkbox's label
  int16_t choiceCount;
  // Popups and checkboxes use only the default; the range is for sliders.
  float minimum, maximum, defaultValue;
  int16_t precision;
  // 0 means that SetGroupNumber is not called for this parameter.
  int32_t groupNumber;
};

// Row order decides the indices, starting at 1 because index 0 is the input frame. Each group
// start needs its matching end. Moving a row also means changing the render's indices below and
// the indices the tests use.
constexpr Definition kDefinitions[] = {
    {1, kParamTypePopup, 2, 0, 2, 3, 2, 0, 0, 1, 0, 0},
    {2, kParamTypeCheckbox, 9, 0, 2, 1, 0, 0, 0, 0, 0, 0},
    {4, kParamTypeFloatSlider, 4, 0, 0, -1, 0, 0, 100, 50, 2, 0},
    {5, kParamTypeGroupStart, 5, 0, 32, -1, 0, 0, 0, 0, 0, 10},
    {6, kParamTypeFloatSlider, 6, 512, 0, -1, 0, 0, 255, 0, 0, 0},
    {7, kParamTypeFloatSlider, 7, 512, 0, -1, 0, 0, 255, 255, 0, 0},
    {134, kParamTypeGroupEnd, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    {135, kParamTypeGroupStart, 8, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    {136, kParamTypeGroupStart, 9, 0, 32, -1, 0, 0, 0, 0, 0, 20},
    {140, kParamTypeGroupStart, 10, 0, 32, -1, 0, 0, 0, 0, 0, 17},
    {141, kParamTypeFloatSlider, 9, 512, 2, -1, 0, 0, 1, 0.5f, 5, 0},
    {146, kParamTypeGroupEnd, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    {170, kParamTypePopup, 12, 0, 2, 13, 3, 0, 0, 1, 0, 0},
    {167, kParamTypeGroupEnd, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    {168, kParamTypeGroupEnd, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0},
    {999, kParamTypeFloatSlider, 14, 0, 0, -1, 0, -10, 10, -2.5f, 1, 0},
};
constexpr int kDefinitionCount = sizeof kDefinitions / sizeof kDefinitions[0];
// Indices the render reads.
constexpr int kViewMode = 1, kShowSplit = 2, kPercent = 3, kInvert = 13;

// Commands of this fake only.
constexpr int32_t kFakeCommandLookupProbe = 100;
// The probe numbers must differ from the real command values, or the switch in EffectMain would
// not compile.
constexpr int32_t kFakeCommandMisuseProbe = 101;

const char *kAcquireMessage = "Not able to acquire HXFX Suite.";

// Sets the error flag and the message but picks no result code. Start-up still returns 0 after it,
// while defining and rendering return kHostResultSuiteFailed.
void reportError(HostInput *in, HostOutput *out, const char *text) {
  out->flags |= kHostOutputFlagError;
  in->callbacks->WriteMessage(out->message, sizeof out->message, text);
}

// The global data handle points to a pointer to the block, and the block's first 8 bytes hold the
// string handle. Gives null when there is no global data.
void *stringHandle(HostInput *in) {
  return in->globalData != nullptr ? *reinterpret_cast<void **>(*in->globalData) : nullptr;
}

int32_t startUp(HostInput *in, HostOutput *out) {
  const HostCallbacks *cb = in->callbacks;
  // The slot works both ways: it goes in pointing at the table and comes back holding the handle
  // that later lookups need.
  void *slot = &gTable;
  int32_t result = cb->RegisterStrings(&slot, 4321);
  HostHandle global = nullptr;
  if (result == 0) {
    // Room for one 64-bit pointer, the string handle.
    global = cb->AllocateHandle(8);
    result = global == nullptr ? kHostResultNoGlobalData : 0;
  }
  if (result != 0) {
    // The slot starts out non-null, so a refused registration also reaches the release, unless the
    // host cleared the slot.
    if (slot != nullptr) {
      cb->ReleaseStrings(&slot);
    }
    out->flags |= kHostOutputFlagError;
    cb->CopyText(out->message, sizeof out->message, "Fake could not be initialized.");
    // Returns before the version, flags and global data are set, so a failed start-up leaves those
    // outputs untouched.
    return result;
  }
  *reinterpret_cast<void **>(*global) = slot;
  // Stored in the input as well as the output, because stringHandle reads it from the input.
  out->globalData = in->globalData = global;
  // The same flags value that the descriptor gives under "eGLO".
  out->flags |= 0x8040;
  out->flags2 |= 0x100;
  out->version = 0x10001;
  const void *table = nullptr;
  if (in->suites != nullptr) {
    in->suites->AcquireSuite(HX_PIXEL_FORMAT_SUITE, 1, &table);
  }
  if (table == nullptr) {
    reportError(in, out, kAcquireMessage);
    // Start-up still succeeds without the suite: the error is shown, and the instance runs with no
    // formats registered.
    return 0;
  }
  const auto *formats = static_cast<const PixelFormatSuite *>(table);
  // Clears the list first, so that it ends up with exactly the three formats added below.
  formats->ClearPixelFormats(in->effectRef);
  for (PixelFormatCode code : {kPixelFormatBGRA_Float, kPixelFormatBGRA_8, kPixelFormatBGRA_16}) {
    formats->AddPixelFormat(in->effectRef, code);
  }
  in->suites->ReleaseSuite(HX_PIXEL_FORMAT_SUITE, 1);
  return 0;
}

int32_t shutDown(HostInput *in, HostOutput *out) {
  // Nothing was set up or it is already gone, so there is nothing to release.
  if (in->globalData == nullptr) {
    return 0;
  }
  void *slot = stringHandle(in);
  // The string handle is stored inside the global block, so it has to be read and released before
  // that block is disposed of.
  in->callbacks->ReleaseStrings(&slot);
  *reinterpret_cast<void **>(*in->globalData) = nullptr;
  in->callbacks->DisposeHandle(in->globalData);
  // From here on stringHandle gives null instead of reading a block that is gone.
  in->globalData = out->globalData = nullptr;
  return 0;
}

// The texts live in buffers that the next definition overwrites, so that the host must copy
// them; one pair per thread, as instances on several threads define their parameters at once.
thread_local char gWorkingName[64];
thread_local char gWorkingText[128];

// Cuts the text to capacity - 1 characters. strncpy writes no terminator when the text fills that
// space, so the last byte is set by hand. The text must not be null.
void hold(char *buffer, size_t capacity, const char *text) {
  std::strncpy(buffer, text, capacity - 1);
  buffer[capacity - 1] = '\0';
}

int32_t defineParameters(HostInput *in, HostOutput *out) {
  const HostCallbacks *cb = in->callbacks;
  const void *table = nullptr;
  if (in->suites != nullptr) {
    in->suites->AcquireSuite(HX_GROUP_PARAM_SUITE, 1, &table);
  }
  if (table == nullptr) {
    reportError(in, out, kAcquireMessage);
    // Returns before anything is acquired, so no release is due.
    return kHostResultSuiteFailed;
  }
  const auto *groups = static_cast<const GroupParamSuite *>(table);
  void *strings = stringHandle(in);
  int32_t result = 0;
  for (const Definition &d : kDefinitions) {
    ParamRecord record;
    // Members that a type does not fill in stay zero or null, the union included.
    std::memset(&record, 0, sizeof record);
    record.identifier = d.identifier;
    record.type = d.type;
    record.flags = d.flags;
    record.uiFlags = d.uiFlags;
    if (d.nameId >= 0) {
      // The lookup's answer goes into the working buffer first, so that the host is only ever
      // handed text that is soon overwritten.
      hold(gWorkingName, sizeof gWorkingName, cb->LookupString(strings, d.nameId, 0, 0));
      cb->CopyText(record.name, sizeof record.name, gWorkingName);
    }
    if (d.textId >= 0) {
      hold(gWorkingText, sizeof gWorkingText, cb->LookupString(strings, d.textId, 0, 0));
    }
    switch (d.type) {
    case kParamTypePopup:
      // The table keeps defaults as floats; a popup needs its 1 as a whole number, both as current
      // value and as default.
      record.u.popup.value = int32_t(d.defaultValue);
      record.u.popup.defaultChoice = int16_t(d.defaultValue);
      record.u.popup.choiceCount = d.choiceCount;
      record.u.popup.choices = gWorkingText;
      break;
    case kParamTypeCheckbox:
      record.u.checkbox.value = int32_t(d.defaultValue);
      record.u.checkbox.defaultValue = uint8_t(d.defaultValue);
      record.u.checkbox.label = gWorkingText;
      break;
    case kParamTypeFloatSlider:
      record.u.slider.value = d.defaultValue;
      // The slider's visible range is the same as the range of valid values.
      record.u.slider.validMin = record.u.slider.sliderMin = d.minimum;
      record.u.slider.validMax = record.u.slider.sliderMax = d.maximum;
      record.u.slider.defaultValue = d.defaultValue;
      record.u.slider.precision = d.precision;
      record.u.slider.step = 0.05f;
      record.u.slider.scale = 1.0f;
      break;
    default:
      break;
    }
    // Index -1 appends. The record points into the working buffers, so the host has to copy their
    // texts before this call returns.
    result = cb->AddParameter(in->effectRef, -1, &record);
    // What the host kept must not depend on these buffers any more.
    std::memset(gWorkingName, 'X', sizeof gWorkingName - 1);
    // The last byte is left alone as the terminator, so a pointer the host wrongly kept would read
    // as a run of X and not past the buffer.
    std::memset(gWorkingText, 'X', sizeof gWorkingText - 1);
    if (result == 0 && d.groupNumber != 0) {
      // -1 here means the parameter just added, so this may only follow an accepted AddParameter.
      result = groups->SetGroupNumber(in->effectRef, -1, d.groupNumber);
    }
    if (result != 0) {
      // Leaves the loop instead of returning, so that the suite is still released below.
      break;
    }
  }
  if (result == 0) {
    // One more than the definitions, for the input frame at index 0. It is left unset when a call
    // was refused.
    out->parameterCount = kDefinitionCount + 1;
  }
  in->suites->ReleaseSuite(HX_GROUP_PARAM_SUITE, 1);
  return result;
}

unsigned char *row(const ImageBuffer &buffer, int32_t y) {
  // Multiplies in 64 bits, so that a large row number times the row size does not overflow.
  return static_cast<unsigned char *>(buffer.pixels) + int64_t(y) * buffer.rowBytes;
}

// Every byte of the output is the input byte plus (percent + view mode + 10 x invert); with
// the split view on, the lower half is the host's copy of the input.
int32_t render(HostInput *in, HostOutput *out, ParamRecord **params, ImageBuffer *output) {
  const HostCallbacks *cb = in->callbacks;
  const void *table = nullptr;
  if (in->suites != nullptr) {
    in->suites->AcquireSuite(HX_PIXEL_FORMAT_SUITE, 1, &table);
  }
  if (table == nullptr) {
    reportError(in, out, kAcquireMessage);
    return kHostResultSuiteFailed;
  }
  // A starting value, which stays in use if the call below does not set the format, since its
  // result is not looked at.
  PixelFormatCode format = kPixelFormatBGRA_8;
  static_cast<const PixelFormatSuite *>(table)->GetPixelFormat(output, &format);
  int32_t bytesPerPixel = HX_BytesPerPixel(format);
  // 0 bytes per pixel means a format the render cannot handle. The suite is already held, so it is
  // released before returning.
  if (bytesPerPixel == 0) {
    in->suites->ReleaseSuite(HX_PIXEL_FORMAT_SUITE, 1);
    return kHostResultBadPixelFormat;
  }
  // Callbacks without an effect reference, in the middle of a render.
  cb->LookupString(stringHandle(in), 1, 0, 0);
  HostHandle scratch = cb->AllocateHandle(64);
  // Disposed of at once, so a render leaves the number of open handles unchanged.
  cb->DisposeHandle(scratch);

  const ImageBuffer &input = params[0]->u.frame;
  // With the defaults this is 50 + 1 + 10 x 1 = 61. The percent loses its fraction.
  int offset = int(params[kPercent]->u.slider.value) + params[kViewMode]->u.popup.value +
               10 * params[kInvert]->u.popup.value;
  int32_t rows = input.height;
  if (params[kShowSplit]->u.checkbox.value != 0) {
    // Halving rounds down: for a height of 5 the loop handles rows 0 and 1, and the host copies
    // rows 2 to 4.
    rows = input.height / 2;
    HostRect rest = {0, rows, output->width, output->height};
    cb->CopyRegion(in->effectRef, &input, output, &rest, &rest);
  }
  for (int32_t y = 0; y < rows; ++y) {
    const unsigned char *from = row(input, y);
    unsigned char *to = row(*output, y);
    // Stops at the last pixel, so any padding at the end of a row is not written.
    for (int32_t i = 0; i < input.width * bytesPerPixel; ++i) {
      // Adds byte by byte whatever the format, wrapping at 256. The format matters only for the
      // number of bytes in a row.
      to[i] = uint8_t(from[i] + offset);
    }
  }
  in->suites->ReleaseSuite(HX_PIXEL_FORMAT_SUITE, 1);
  return 0;
}

// Lookups the parameter set never makes: a key without "=", a default text holding "=",
// ids past the table and a handle the host never gave out.
int32_t lookupProbe(HostInput *in) {
  for (int32_t id : {0, 14, 15, 16, 999, -1}) {
    in->callbacks->LookupString(stringHandle(in), id, 0, 0);
  }
  // Id 1 has a text, so only the handle is wrong in this call.
  in->callbacks->LookupString(&gTable, 1, 0, 0);
  return 0;
}

// Callbacks without an effect reference, given what no host should accept; their results go
// into the message as numbers.
int32_t misuseProbe(HostInput *in, HostOutput *out) {
  const HostCallbacks *cb = in->callbacks;
  // Points at the table itself, which the host never issued as a string handle.
  void *bogus = &gTable;
  cb->ReleaseStrings(&bogus);
  cb->DisposeHandle(reinterpret_cast<HostHandle>(&bogus));
  // Starts non-null, so that the host's clearing of it after the failed acquire can be seen.
  const void *table = &gTable;
  int32_t unknownSuite = in->suites->AcquireSuite("No Such Suite", 1, &table);
  // Has to be noted here, as the next acquire uses the same variable.
  bool cleared = table == nullptr;
  int32_t wrongVersion = in->suites->AcquireSuite(HX_PIXEL_FORMAT_SUITE, 2, &table);
  // Both acquires above are meant to fail, so the suite is not held at this point.
  int32_t notHeld = in->suites->ReleaseSuite(HX_PIXEL_FORMAT_SUITE, 1);
  PixelFormatCode code = 0;
  const void *formats = nullptr;
  // This acquire is a proper one: the function to be misused can only be reached through the
  // suite's table.
  in->suites->AcquireSuite(HX_PIXEL_FORMAT_SUITE, 1, &formats);
  int32_t noBuffer = static_cast<const PixelFormatSuite *>(formats)->GetPixelFormat(nullptr, &code);
  in->suites->ReleaseSuite(HX_PIXEL_FORMAT_SUITE, 1);
  int32_t noSlot = cb->RegisterStrings(nullptr, 4321);
  // The order is fixed, because the test compares the whole text: "2 2 1 1 1 cleared".
  std::snprintf(out->message, sizeof out->message, "%d %d %d %d %d %s", unknownSuite, wrongVersion,
                notHeld, noBuffer, noSlot, cleared ? "cleared" : "kept");
  return 0;
}

} // namespace

// C linkage keeps the name unmangled, so that it matches the "EffectMain" named in the descriptor.
// FAKE_NO_ENTRY leaves out only the visibility attribute; the function is still compiled.
extern "C"
#ifndef FAKE_NO_ENTRY
    __attribute__((visibility("default")))
#endif
    int32_t
    EffectMain(int32_t command, HostInput *in, HostOutput *out, ParamRecord **params,
               ImageBuffer *output) {
  // Only the render uses the parameters and the output buffer, so the other commands do not touch
  // them.
  switch (command) {
  case kEffectCommandStartUp:
    return startUp(in, out);
  case kEffectCommandShutDown:
    return shutDown(in, out);
  case kEffectCommandDefineParameters:
    return defineParameters(in, out);
  case kEffectCommandRenderFrame:
    return render(in, out, params, output);
  case kFakeCommandLookupProbe:
    return lookupProbe(in);
  case kFakeCommandMisuseProbe:
    return misuseProbe(in, out);
  default:
    // Commands the fake does not know count as handled.
    return 0;
  }
}
