// The host's commands and the values it hands back at render time.
#include "hostkit/Host.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "hostkit/HostState.h"

namespace hostkit {
namespace {

// Fifteen significant digits print 0.1 as "0.1" without binary rounding noise, and the longest
// result, about 22 characters, fits the buffer.
std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Popup and checkbox values travel as 32-bit integers; anything beyond that range (or not
// a number) is pinned rather than converted with undefined behaviour.
int32_t toInt32(double value) {
  // Has to come first: a NaN fails both comparisons below and would reach the conversion.
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= double(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= double(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  // Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
  return int32_t(value);
}

// Copies the pointer, not the pixels: the effect works directly on the caller's memory, which must
// outlive the command.
ImageBuffer bufferOf(const Frame &frame) {
  return ImageBuffer{frame.pixels, frame.rowBytes, frame.width, frame.height, frame.format};
}

const char *typeName(int type) {
  switch (type) {
  case kParamTypeGroupStart:
    return "a group start";
  case kParamTypeGroupEnd:
    return "a group end";
  default:
    return "of a type without a value";
  }
}

std::string sizeText(const Frame &frame) {
  return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

// Checks that the described rows can be read or written as pixels of the frame's format. The order
// matters: empty frames and unknown formats leave early, before a null pointer counts as an error
// or a channel size of 0 is used as a divisor.
void checkFrame(const Frame &frame, const char *which) {
  const std::string the = std::string("render: the ") + which + " frame";
  if (frame.width < 0 || frame.height < 0) {
    throw Error(the + "'s size " + sizeText(frame) + " is negative");
  }
  if (frame.width == 0 || frame.height == 0) {
    return; // nothing is read or written
  }
  if (frame.pixels == nullptr) {
    throw Error(the + " of " + sizeText(frame) + " has no pixels");
  }
  const int32_t pixelBytes = HX_BytesPerPixel(frame.format);
  if (pixelBytes == 0) {
    return; // a format the effect refuses by its result code, reading nothing
  }
  // 16-bit channels and floats are read as such, so rows must start aligned to them.
  const int32_t channelBytes = pixelBytes / 4;
  const auto address = reinterpret_cast<std::uintptr_t>(frame.pixels);
  if (address % std::uintptr_t(channelBytes) != 0) {
    throw Error(the + "'s first pixel at an address " + std::to_string(address % channelBytes) +
                " bytes past a multiple of " + std::to_string(channelBytes) +
                " is not aligned to the channels of " + formatName(frame.format));
  }
  if (frame.height == 1) {
    return; // any row distance, 0 included: nothing steps past the first row
  }
  // Holds for negative distances too, since the remainder of an exact multiple is 0 whatever the
  // sign.
  if (frame.rowBytes % channelBytes != 0) {
    throw Error(the + "'s row distance of " + std::to_string(frame.rowBytes) +
                " bytes is not a multiple of the " + std::to_string(channelBytes) +
                "-byte channels of " + formatName(frame.format));
  }
  // Taken in 64 bits because width times pixel size can exceed 32.
  const int64_t rowLength = int64_t(frame.width) * pixelBytes;
  // The magnitude counts, so rows may run upward in memory: 100 pixels of 16 bytes need 1600,
  // which -1600 meets and 1596 does not.
  if (std::llabs(int64_t(frame.rowBytes)) < rowLength) {
    throw Error(the + "'s rows of " + std::to_string(frame.rowBytes) +
                " bytes are shorter than its " + std::to_string(frame.width) + " pixels of " +
                formatName(frame.format) + " (" + std::to_string(rowLength) + " bytes)");
  }
}

// The effect processes the input's width and height into the output, reading the input in
// the output's format.
void checkFrames(const Frame &input, const Frame &output) {
  checkFrame(input, "input");
  checkFrame(output, "output");
  // A larger output is allowed; a smaller one would be written past its edges.
  if (output.width < input.width || output.height < input.height) {
    throw Error("render: the output " + sizeText(output) + " is smaller than the input " +
                sizeText(input));
  }
  // An output format of unknown pixel size is let through, so that the effect can answer it with
  // its own result code.
  if (input.format != output.format && HX_BytesPerPixel(output.format) != 0) {
    throw Error("render: the input frame is \"" + formatName(input.format) +
                "\" and the output \"" + formatName(output.format) +
                "\": the effect reads and writes both in the output's format");
  }
}

} // namespace

Host::Host(std::shared_ptr<EffectLibrary> library, HostFaults faults)
    : library_(std::move(library)), faults_(std::move(faults)),
      state_(std::make_shared<HostState>()) {
  if (!library_) {
    throw Error("Host: no effect library given");
  }
  input_.callbacks = &Internals::callbacks;
  // The effect gets this object's address as its reference, so the Host must stay where it is
  // while the effect may use it.
  input_.effectRef = this;
  input_.horizontalScale = HostRatio{1, 1};
  input_.verticalScale = HostRatio{1, 1};
  input_.pixelAspect = HostRatio{1, 1};
  input_.globalData = nullptr;
  input_.suites = faults_.noSuiteServices ? nullptr : &Internals::suiteServices;
  // Slot 0 stands for the input frame, which makes a parameter's index also its index in values_.
  values_.assign(1, 0.0);
}

Host::~Host() {
  // Only a start-up that returned 0 is paired with a shut-down here.
  if (started_) {
    shutDown();
  }
}

// The single way into the effect. Each command gets a cleared output record that already carries
// the current global data handle, so an effect that leaves the field alone keeps its handle.
int32_t Host::runCommand(int32_t command, ParamRecord **parameters, ImageBuffer *outputFrame) {
  HostHandle passed = input_.globalData;
  callbackCalls_ = 0;
  output_ = HostOutput{};
  output_.globalData = passed;
  // Set again for each command because the effect receives a writable input record.
  input_.suites = faults_.noSuiteServices ? nullptr : &Internals::suiteServices;
  int32_t result;
  {
    Internals::CommandScope scope(this);
    result = library_->entryPoint()(command, &input_, &output_, parameters, outputFrame);
  }
  // A handle the effect reports is the one it gets back from now on.
  if (output_.globalData != passed) {
    // Covers both directions: a start-up that reports a new handle and a shut-down that reports
    // null.
    input_.globalData = output_.globalData;
  }
  return result;
}

// Builds fresh records for one command: the input frame at 0, then parameter i from parameters_[i
// - 1]. The effect can therefore write to them without changing the stored definitions.
std::vector<ParamRecord> Host::currentRecords(const ImageBuffer &inputFrame) const {
  std::vector<ParamRecord> records(parameters_.size() + 1);
  records[0].u.frame = inputFrame;
  for (size_t i = 1; i < records.size(); ++i) {
    const ParameterInfo &info = parameters_[i - 1];
    ParamRecord &record = records[i];
    // Copies the whole definition first; the current value then replaces just the value field.
    // Group records go out as they were defined.
    record = info.record;
    switch (info.type) {
    case kParamTypeFloatSlider:
      record.u.slider.value = values_[i];
      break;
    case kParamTypePopup:
      record.u.popup.value = toInt32(values_[i]);
      break;
    case kParamTypeCheckbox:
      record.u.checkbox.value = toInt32(values_[i]);
      break;
    default:
      break;
    }
  }
  return records;
}

int32_t Host::sendCommand(int32_t command) {
  if (command == kEffectCommandDefineParameters) {
    // A new definition replaces the old one, and the fault counters start again.
    parameters_.clear();
    values_.assign(1, 0.0);
    groupStack_.clear();
    addParameterCalls_ = 0;
    groupCalls_ = 0;
  } else if (command == kEffectCommandStartUp) {
    pixelFormats_.clear();
  }
  // Built after the clearing above, so a define command sees one record, the empty frame.
  std::vector<ParamRecord> records = currentRecords(ImageBuffer{});
  std::vector<ParamRecord *> list;
  for (ParamRecord &record : records) {
    // These pointers stay valid because records is not resized after this point.
    list.push_back(&record);
  }
  ImageBuffer outputFrame{};
  int32_t result = runCommand(command, list.data(), &outputFrame);
  if (command == kEffectCommandStartUp && result == 0) {
    started_ = true;
  } else if (command == kEffectCommandShutDown) {
    // Cleared whatever the result, so the destructor does not send a second shut-down.
    started_ = false;
  } else if (command == kEffectCommandDefineParameters) {
    // Done even after a failing result, so that values_ matches the parameters that were added
    // before the failure.
    resetValues();
  }
  return result;
}

int32_t Host::startUp() {
  return sendCommand(kEffectCommandStartUp);
}
int32_t Host::defineParameters() {
  return sendCommand(kEffectCommandDefineParameters);
}
int32_t Host::shutDown() {
  return sendCommand(kEffectCommandShutDown);
}

// Problems on the host's side throw before the effect is called; what the effect itself says comes
// back as the result code.
int32_t Host::render(const Frame &input, const Frame &output) {
  if (parameters_.empty()) {
    throw Error("render: no parameters are defined; run defineParameters first");
  }
  // With this fault set, frames reach the effect unexamined, so its own checks can be exercised.
  if (!faults_.uncheckedFrames) {
    checkFrames(input, output);
  }
  std::vector<ParamRecord> records = currentRecords(bufferOf(input));
  std::vector<ParamRecord *> list;
  list.reserve(records.size());
  for (ParamRecord &record : records) {
    list.push_back(&record);
  }
  ImageBuffer outputFrame = bufferOf(output);
  return runCommand(kEffectCommandRenderFrame, list.data(), &outputFrame);
}

int32_t packedRowBytes(int64_t width, PixelFormatCode format) {
  const int64_t bytes = width * HX_BytesPerPixel(format);
  // Row distances are 32-bit. At 16 bytes a pixel, 134217727 pixels make 2147483632 bytes and fit,
  // while one pixel more makes 2147483648 and is refused. An unknown format has 0 bytes per pixel
  // and gives 0.
  if (width < 0 || bytes > std::numeric_limits<int32_t>::max()) {
    throw Error("a row of " + std::to_string(width) + " pixels of " + formatName(format) + " is " +
                std::to_string(bytes) + " bytes, more than a frame's row distance " + "holds (" +
                std::to_string(std::numeric_limits<int32_t>::max()) + ")");
  }
  return int32_t(bytes);
}

const ParameterInfo &Host::parameter(int index) const {
  // Index 0 is refused because it belongs to the input frame, not to a parameter.
  if (index < 1 || size_t(index) > parameters_.size()) {
    throw Error(
        "no parameter at index " + std::to_string(index) + "; the effect defined " +
        (parameters_.empty() ? std::string("none") : "1 to " + std::to_string(parameters_.size())));
  }
  return parameters_[size_t(index) - 1];
}

// The pointer goes into parameters_, which the next define command clears; do not keep it across
// one.
const ParameterInfo *Host::findParameter(const std::string &symbol) const {
  for (const ParameterInfo &info : parameters_) {
    if (info.symbol == symbol) {
      return &info;
    }
  }
  return nullptr;
}

// Guards the value accessors, so that groups, which occupy an index too, can be neither read nor
// set.
const ParameterInfo &Host::valueParameter(int index) const {
  const ParameterInfo &info = parameter(index);
  if (!info.hasValue()) {
    throw Error(info.symbol + " (index " + std::to_string(index) + ") is " + typeName(info.type) +
                " and takes no value");
  }
  return info;
}

void Host::setValue(int index, double value) {
  const ParameterInfo &info = valueParameter(index);
  const std::string range = formatNumber(info.minimum) + " to " + formatNumber(info.maximum);
  if (info.type == kParamTypeFloatSlider) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(value >= info.minimum && value <= info.maximum)) {
      throw Error(info.symbol + ": " + formatNumber(value) + " is outside its range " + range);
    }
  } else if (!(value >= info.minimum && value <= info.maximum) || std::trunc(value) != value) {
    // Reached by whole-number types: with a range of 1 to 4, both 5 and 2.5 end here. The stored
    // value is left as it was.
    throw Error(info.symbol + ": " + formatNumber(value) + " is not " +
                (info.type == kParamTypePopup ? "a choice; expected a whole number from " + range
                                              : std::string("0 (off) or 1 (on)")));
  }
  values_[size_t(index)] = value;
}

// Skips the range check on purpose-built input: a slider passes the number on unchanged, while
// currentRecords pins popup and checkbox values to 32 bits.
void Host::setRawValue(int index, double value) {
  valueParameter(index);
  values_[size_t(index)] = value;
}

double Host::value(int index) const {
  valueParameter(index);
  return values_[size_t(index)];
}

void Host::resetValues() {
  // One slot more than there are parameters, for the input frame at 0.
  values_.assign(parameters_.size() + 1, 0.0);
  for (const ParameterInfo &info : parameters_) {
    values_[size_t(info.index)] = info.defaultValue;
  }
}

void Host::setRatios(HostRatio horizontalScale, HostRatio verticalScale, HostRatio pixelAspect) {
  const std::pair<const char *, HostRatio> ratios[] = {{"horizontal scale", horizontalScale},
                                                       {"vertical scale", verticalScale},
                                                       {"pixel aspect", pixelAspect}};
  // All three are checked before any is stored, so a refused call leaves the previous ratios
  // intact.
  for (const auto &[what, ratio] : ratios) {
    if (ratio.denominator == 0) {
      throw Error(std::string(what) + " " + std::to_string(ratio.numerator) +
                  "/0: the denominator must not be 0");
    }
  }
  input_.horizontalScale = horizontalScale;
  input_.verticalScale = verticalScale;
  input_.pixelAspect = pixelAspect;
}

void Host::setFaults(const HostFaults &faults) {
  faults_ = faults;
  input_.suites = faults_.noSuiteServices ? nullptr : &Internals::suiteServices;
}

int Host::openStringTableCount() const {
  return int(Internals::state(*this).stringTables.size());
}

int Host::openHandleCount() const {
  return int(Internals::state(*this).handles.size());
}

int Host::heldSuiteCount() const {
  int held = 0;
  for (const auto &[name, count] : Internals::state(*this).heldSuites) {
    // Adds up the counts rather than the names: one suite held twice and another held once give 3.
    held += count;
  }
  return held;
}

} // namespace hostkit
