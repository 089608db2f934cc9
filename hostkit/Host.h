// An in-process host for effect libraries: loads one by path, offers every callback and
// suite of the host interface, and drives it through its entry point only.
//
// One EffectLibrary may be shared by many Host instances, each used from one thread at a
// time; instances share nothing mutable.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/HostInterface.h"
#include "hostkit/EffectDescriptor.h"

namespace hostkit {

// Host-side failures (a library that cannot be loaded, a bad parameter value...). The
// message names the value that was wrong and what was expected.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class EffectLibrary {
public:
  // Reads the descriptor from the file, then loads it and resolves its entry point.
  static std::shared_ptr<EffectLibrary> load(const std::string& path);
  ~EffectLibrary();
  EffectLibrary(const EffectLibrary&) = delete;
  EffectLibrary& operator=(const EffectLibrary&) = delete;

  const std::string& path() const { return path_; }
  const EffectDescriptor& descriptor() const { return descriptor_; }
  EffectMainFunction entryPoint() const { return entryPoint_; }

private:
  EffectLibrary() = default;
  std::string path_;
  EffectDescriptor descriptor_;
  void* handle_ = nullptr;
  EffectMainFunction entryPoint_ = nullptr;
};

// A parameter as the effect defined it, with the host's view of where it stands.
struct ParameterInfo {
  int index = 0;
  int identifier = 0;
  int type = 0; // kParamType...
  std::string symbol; // VIEW_MODE, MASTER_POINT3_X...; derived by the host from the identifier
  std::string name;   // the name field as the effect filled it
  std::vector<std::string> groupPath; // names of the enclosing groups, outermost first
  uint32_t flags = 0;
  uint32_t uiFlags = 0;
  int groupNumber = 0; // given through the group suite; 0 when none
  // Float sliders: range and default; popups: 1 and the choice count, default 1-based;
  // checkboxes: 0 and 1.
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
  int precision = 0;
  std::vector<std::string> choices; // popups
  std::string label;                // checkboxes
  ParamRecord record{};             // as added; text addresses point into this object
  std::string choicesText;          // owns record.u.popup.choices
};

// Failures the host can be told to produce.
struct HostFaults {
  bool noSuiteServices = false;
  std::set<std::string> missingSuites; // AcquireSuite gives no table for these names
  int32_t registerStringsResult = 0;
  bool allocateHandleFails = false;
  int failAddParameterCall = 0; // the k-th AddParameter call (1-based) fails; 0 never
  int failGroupCall = 0;        // the k-th group-suite call fails; 0 never
  int32_t failureCode = 99;     // what those failing calls return
};

// One callback the effect made, with its arguments as numbers and its text, if any.
struct HostCall {
  std::string name;
  std::vector<int64_t> arguments;
  std::string text;
};

// A frame the host hands to the effect. The host owns nothing of it.
struct Frame {
  void* pixels = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  PixelFormatCode format = kPixelFormatBGRA_8;
};

class Host {
public:
  explicit Host(std::shared_ptr<EffectLibrary> library, HostFaults faults = {});
  ~Host(); // shuts the effect down if it was started
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Commands. Each returns the effect's result code.
  int32_t startUp();
  int32_t defineParameters(); // fills parameters() and sets every value to its default
  int32_t shutDown();
  int32_t sendCommand(int32_t command); // any command, with the current records

  // Renders one frame: input is parameter 0, output the output frame. The current values
  // and ratios go with it.
  int32_t render(const Frame& input, const Frame& output);

  // The parameters in index order, starting at index 1.
  const std::vector<ParameterInfo>& parameters() const { return parameters_; }
  const ParameterInfo& parameter(int index) const; // throws Error for an unknown index
  const ParameterInfo* findParameter(const std::string& symbol) const; // null when none

  // Values at render time, by index. Sliders take any double, popups 1..count, checkboxes
  // 0/1; out-of-range values throw Error naming the parameter and its range.
  void setValue(int index, double value);
  double value(int index) const;
  void resetValues();

  void setRatios(HostRatio horizontalScale, HostRatio verticalScale, HostRatio pixelAspect);

  // What start-up registered, in order.
  const std::vector<PixelFormatCode>& pixelFormats() const { return pixelFormats_; }
  const HostInput& input() const { return input_; }
  const HostOutput& output() const { return output_; }
  // Every callback received since the last clearCalls(), in order.
  const std::vector<HostCall>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  const EffectLibrary& library() const { return *library_; }

  // Used by the callbacks.
  struct Internals;

private:
  friend struct Internals;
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
  int groupCalls_ = 0;
  bool started_ = false;
  std::shared_ptr<void> state_; // string tables, handles: owned per instance
};

// The text of a pixel format code ("BGra"), and the code of a text; throws Error for a text
// that is not four characters.
std::string formatName(PixelFormatCode code);
PixelFormatCode formatCode(const std::string& name);

} // namespace hostkit
