// An in-process host for effect libraries: loads one by path, offers every callback and
// suite of the host interface, and drives it through its entry point only.
//
// One EffectLibrary may be shared by many Host instances, each used from one thread at a
// time; instances share nothing mutable. Callbacks without an effect reference find their
// instance through a thread-local pointer that the host sets around every EffectMain call.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostkit/EffectDescriptor.h"
#include "hostkit/Error.h"
#include "interface/HostInterface.h"

namespace hostkit {

// What the host's callbacks return when the effect hands them something unusable (a null
// record, an unknown index, a rectangle over a buffer of unknown format...).
inline constexpr int32_t kHostKitBadArgument = 1;
// What AcquireSuite returns for a suite it does not offer (unknown name or version).
inline constexpr int32_t kHostKitSuiteMissing = 2;

class EffectLibrary {
public:
  // Reads the descriptor from the file, then loads it (RTLD_NOW | RTLD_LOCAL) and resolves
  // the entry point the descriptor names ("EffectMain"). Throws Error naming the path.
  static std::shared_ptr<EffectLibrary> load(const std::string &path);
  // An effect linked into this program: the descriptor from the library file at path, the
  // entry point given (benchmarks and tests that reach the effect's test hooks).
  static std::shared_ptr<EffectLibrary> linked(const std::string &path,
                                               EffectMainFunction entryPoint);
  ~EffectLibrary();
  EffectLibrary(const EffectLibrary &) = delete;
  EffectLibrary &operator=(const EffectLibrary &) = delete;

  const std::string &path() const { return path_; }
  const EffectDescriptor &descriptor() const { return descriptor_; }
  EffectMainFunction entryPoint() const { return entryPoint_; }

private:
  EffectLibrary() = default;
  std::string path_;
  EffectDescriptor descriptor_;
  void *handle_ = nullptr;
  EffectMainFunction entryPoint_ = nullptr;
};

// A parameter as the effect defined it, with the host's view of where it stands. Copies and
// moves keep record's text addresses pointing into the new object.
struct ParameterInfo {
  int index = 0;
  int identifier = 0;
  int type = 0;       // kParamType...
  std::string symbol; // VIEW_MODE, MASTER_POINT3_X...; derived by the host from the identifier
  std::string name;   // the name field as the effect filled it
  std::vector<std::string> groupPath; // names of the enclosing groups, outermost first (a
                                      // group start or end is not inside itself)
  uint32_t flags = 0;
  uint32_t uiFlags = 0;
  int groupNumber = 0; // given through the group suite; 0 when none
  // Float sliders: range and default; popups: 1 and the choice count, default 1-based;
  // checkboxes: 0 and 1; groups: all 0.
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
  int precision = 0;
  std::vector<std::string> choices; // popups
  std::string label;                // checkboxes; owns record.u.checkbox.label
  ParamRecord record{};             // as added; text addresses point into this object
  std::string choicesText;          // owns record.u.popup.choices

  bool hasValue() const; // sliders, popups and checkboxes
  bool isGroup() const;  // group starts and ends

  ParameterInfo() = default;
  ParameterInfo(const ParameterInfo &other);
  ParameterInfo(ParameterInfo &&other) noexcept;
  ParameterInfo &operator=(const ParameterInfo &other);
  ParameterInfo &operator=(ParameterInfo &&other) noexcept;
  ~ParameterInfo() = default;

private:
  void relinkTexts(); // points record's text fields at the strings of this object
};

// The symbol the host gives an identifier: the names of the effect's parameter list
// (VIEW_MODE, SHOW_MASK...), MASTER_POINT1_X .. BLUE_POINT16_Y for identifiers 6 to 133, and
// "PARAM_<identifier>" for an identifier it does not know.
std::string symbolForIdentifier(int identifier);

// Failures the host can be told to produce.
struct HostFaults {
  bool noSuiteServices = false;        // HostInput.suites is null
  std::set<std::string> missingSuites; // AcquireSuite gives no table for these names and
                                       // returns failureCode
  // RegisterStrings returns this code when non-zero; it still registers the table and
  // writes the handle into the slot, so the effect has a handle to release.
  int32_t registerStringsResult = 0;
  bool allocateHandleFails = false; // AllocateHandle returns null
  // The k-th AddParameter (or group-suite) call (1-based, counted from the start of each
  // DefineParameters command) adds nothing and returns failureCode; 0 never.
  int failAddParameterCall = 0;
  int failGroupCall = 0;
  int32_t failureCode = 99; // what those failing calls return
  // render hands any frames to the effect, without the checks it makes otherwise: for
  // testing what the effect does itself with frames no careful host would send.
  bool uncheckedFrames = false;
  // The k-th callback of each command (1-based, counted over every callback from the
  // command's start; 0 never) fails: AcquireSuite gives no table, GetPixelFormat no code and
  // CopyRegion no copy, each returning failureCode, ReleaseSuite returns it with the suite
  // still held, CopyText and WriteMessage copy nothing. It is recorded in calls() as made.
  int failCallbackCall = 0;
};

// One callback the effect made, with its arguments as numbers and its text, if any:
//   RegisterStrings   {key, entryCount}                         text: table name
//   LookupString      {id, reserved1, reserved2}                text: the text returned
//   ReleaseStrings    {1 when the handle was a registered table, else 0}
//   AddParameter      {index, identifier, type}                 text: name
//   AllocateHandle    {byteCount}
//   DisposeHandle     {1 when the handle was allocated here, else 0}
//   CopyRegion        {source l, t, r, b, destination l, t, r, b}
//   CopyText          {capacity}                                text: the text given
//   WriteMessage      {capacity}                                text: the text given
//   AcquireSuite      {version}                                 text: suite name
//   ReleaseSuite      {version}                                 text: suite name
//   ClearPixelFormats {}
//   AddPixelFormat    {code}                                    text: formatName(code)
//   GetPixelFormat    {code given back}                         text: formatName(code)
//   SetGroupNumber    {index, groupNumber}
// Calls are recorded on the instance they reach: through the effect reference where the
// callback has one, otherwise the instance whose command is running on this thread.
struct HostCall {
  std::string name;
  std::vector<int64_t> arguments;
  std::string text;
};

// A frame the host hands to the effect. The host owns nothing of it.
struct Frame {
  void *pixels = nullptr;
  int32_t rowBytes = 0; // may be negative: pixels is row 0, row y at pixels + y * rowBytes
  int32_t width = 0;
  int32_t height = 0;
  PixelFormatCode format = kPixelFormatBGRA_8;
};

class Host {
public:
  explicit Host(std::shared_ptr<EffectLibrary> library, HostFaults faults = {});
  ~Host(); // shuts the effect down if it was started
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // Commands. Each returns the effect's result code. Before each command the host clears
  // output() except its global data handle, so output() shows what that command alone
  // wrote; after it, a global data handle the effect put into output() is passed back in
  // input() from then on.
  int32_t startUp();          // started() after a 0 result
  int32_t defineParameters(); // replaces parameters(); every value set to its default
  int32_t shutDown();
  int32_t sendCommand(int32_t command); // any command, with the current records (a zero
                                        // input and output frame); 1, 3 and 4 as above

  // Renders one frame: input is parameter 0, output the output frame. The current values
  // and ratios go with it. Throws Error, saying why, when no parameters are defined, or when
  // a frame the effect would overrun or skip is given: an output smaller than the input, an
  // input in another format than the output's (the effect reads both in the output's), no
  // pixels, rows shorter than the width, or, for 16-bit and float formats, a first pixel or
  // a row distance that is not a multiple of the channel size. A frame of one row may have
  // any row distance.
  int32_t render(const Frame &input, const Frame &output);

  // The parameters in index order, starting at index 1.
  const std::vector<ParameterInfo> &parameters() const { return parameters_; }
  const ParameterInfo &parameter(int index) const; // throws Error for an unknown index
  const ParameterInfo *findParameter(const std::string &symbol) const; // null when none

  // Values at render time, by index. Sliders take their range, popups 1..count, checkboxes
  // 0/1; other values, and group starts and ends, throw Error naming the parameter's symbol
  // and what it takes.
  void setValue(int index, double value);
  // Any value, unchecked (for driving the effect with values a user cannot give); popups
  // and checkboxes get it truncated to a 32-bit integer. Throws only for an index that
  // carries no value.
  void setRawValue(int index, double value);
  double value(int index) const;
  void resetValues(); // every value to its default

  // Throws Error for a zero denominator.
  void setRatios(HostRatio horizontalScale, HostRatio verticalScale, HostRatio pixelAspect);

  // Faults for the commands that follow (suite services appear or vanish at once).
  void setFaults(const HostFaults &faults);
  const HostFaults &faults() const { return faults_; }

  bool started() const { return started_; }
  // What start-up registered, in order.
  const std::vector<PixelFormatCode> &pixelFormats() const { return pixelFormats_; }
  const HostInput &input() const { return input_; }
  const HostOutput &output() const { return output_; }
  // Every callback received since the last clearCalls(), in order.
  const std::vector<HostCall> &calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // Recording is on from the start; a long run can switch it off to keep memory flat.
  void setRecordCalls(bool on) { recordCalls_ = on; }
  const EffectLibrary &library() const { return *library_; }

  // What the effect holds of this instance right now.
  int openStringTableCount() const; // registered and not released
  int openHandleCount() const;      // allocated and not disposed
  int heldSuiteCount() const;       // acquired and not released

  // Used by the callbacks.
  struct Internals;

private:
  friend struct Internals;
  int32_t runCommand(int32_t command, ParamRecord **parameters, ImageBuffer *outputFrame);
  std::vector<ParamRecord> currentRecords(const ImageBuffer &inputFrame) const;
  const ParameterInfo &valueParameter(int index) const;

  std::shared_ptr<EffectLibrary> library_;
  HostFaults faults_;
  HostInput input_{};
  HostOutput output_{};
  std::vector<ParameterInfo> parameters_;
  std::vector<double> values_; // by index; [0] unused
  std::vector<PixelFormatCode> pixelFormats_;
  std::vector<HostCall> calls_;
  std::vector<std::string> groupStack_;
  int addParameterCalls_ = 0;
  int callbackCalls_ = 0; // of the running command
  int groupCalls_ = 0;
  bool started_ = false;
  bool recordCalls_ = true;
  std::shared_ptr<void> state_; // string tables, handles: owned per instance
};

// The row distance of packed rows of width pixels of format, for a Frame; throws Error
// naming the sizes when it does not fit the 32-bit row distance the effect takes.
int32_t packedRowBytes(int64_t width, PixelFormatCode format);

// The text of a pixel format code ("BGra", first character in the lowest byte; "0x%08X"
// when a byte is not printable ASCII), and the code of a text (four characters, or that
// hexadecimal form); throws Error for any other text.
std::string formatName(PixelFormatCode code);
PixelFormatCode formatCode(const std::string &name);

// The names of the eight pixel formats of the host interface, in the order effects list
// them: "BGra", "VUya", "vUYa", "Bgra", "Vuya", "bgra", "vuya", "VUYA".
const std::vector<std::string> &pixelFormatNames();

} // namespace hostkit
