// The frei0r functions, the plug-in's only exports (everything else is hidden, and the
// version script keeps it so). No exception crosses them.
#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop

#include <cstdint>
#include <new>

#include "adapters/frei0r/HostClock.h"
#include "adapters/frei0r/LoadedEffect.h"
#include "adapters/frei0r/NumericParameters.h"
#include "adapters/frei0r/PluginInstance.h"
#include "adapters/frei0r/ThreadCount.h"

using frei0r_adapter::PluginInstance;

namespace {

struct ParameterDescription {
  const char *name;
  const char *explanation;
};

// Indexed by frei0r_adapter::ParameterSlot.
constexpr ParameterDescription kParameters[frei0r_adapter::kParameterCount] = {
    {"preset", "A shipped look by name, or the path of a JSON preset, .acv curve file, GIMP "
               "Curves preset or timeline file, applied first"},
    {"set", "Parameter values applied after the preset: NAME=VALUE or NAME:VALUE items "
            "separated by ';'"},
};

// The text parameters first, then the numeric ones.
constexpr int kFrei0rParameterCount =
    frei0r_adapter::kParameterCount + int(frei0r_adapter::kNumericParameters.size());

// Turns a frei0r index into one for kNumericParameters: kParameterCount becomes 0 (split_position)
// and kParameterCount + 8 becomes 8 (strength). A text parameter's index comes out negative, so
// callers compare with kParameterCount first.
int numericIndex(int param_index) {
  return param_index - frei0r_adapter::kParameterCount;
}

// The handle must be a pointer that f0r_construct returned; the cast checks nothing, and null
// stays null.
PluginInstance *asInstance(f0r_instance_t instance) {
  return static_cast<PluginInstance *>(instance);
}

// Both update functions end here with time turned into seconds: 1500 from FFmpeg becomes 1.5. They
// pass caller in because a return address taken here could name this plug-in instead of the host.
void updateAt(f0r_instance_t instance, double time, const void *caller, const uint32_t *inframe,
              uint32_t *outframe) {
  if (instance != nullptr)
    asInstance(instance)->update(time * frei0r_adapter::secondsPerHostTimeUnit(caller), inframe,
                                 outframe);
}

} // namespace

extern "C" {

// Hosts call f0r_init and f0r_deinit more than once, also while instances live: neither
// does more than forget the shared effect, which instances keep alive for themselves.
int f0r_init(void) {
  // Nothing is loaded yet: an instance fetches the effect at its first update, so a missing
  // library shows as unchanged frames, not as a failed init.
  return 1;
}

// A remembered load failure is dropped too, so the next update that needs the effect tries the
// library again.
void f0r_deinit(void) {
  try {
    frei0r_adapter::releaseSharedEffect();
  } catch (...) {
  }
}

void f0r_get_plugin_info(f0r_plugin_info_t *info) {
  if (info == nullptr)
    return;
  info->name = "rgbcurves";
  info->author = "The RGB Curves developers";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  // Red comes first in memory, while the effect is given BGRA frames; PluginInstance swaps the two
  // channels or exchanges their curves instead.
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = 1; // GStreamer refuses plug-ins that report a higher version
  info->major_version = RGBCURVES_VERSION_MAJOR;
  info->minor_version = RGBCURVES_VERSION_MINOR;
  info->num_params = kFrei0rParameterCount;
  info->explanation = "RGB Curves: master, red, green and blue tone curves with secondary "
                      "colour correction, set from a preset file and NAME=VALUE items";
}

// A null info or an index outside the declared parameters leaves info untouched.
void f0r_get_param_info(f0r_param_info_t *info, int param_index) {
  if (info == nullptr || param_index < 0 || param_index >= kFrei0rParameterCount)
    return;
  if (param_index >= frei0r_adapter::kParameterCount) {
    const auto &numeric = frei0r_adapter::kNumericParameters[size_t(numericIndex(param_index))];
    info->name = numeric.name;
    info->type = F0R_PARAM_DOUBLE;
    info->explanation = numeric.explanation;
    return;
  }
  info->name = kParameters[param_index].name;
  info->type = F0R_PARAM_STRING;
  info->explanation = kParameters[param_index].explanation;
}

// The widest frame allowed is 536870911 pixels: its rows of 2147483644 bytes still fit an int32_t,
// and one more pixel would not. A height of 0 would make rowsPerBand 0, which render divides by.
f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  // Rows are handed to the effect with a 32-bit row distance.
  if (width == 0 || height == 0 || width > INT32_MAX / 4 || height > INT32_MAX)
    return nullptr;
  try {
    // The host owns the instance from here until it calls f0r_destruct.
    return new PluginInstance(width, height, frei0r_adapter::configuredThreadCount());
  } catch (...) {
    return nullptr;
  }
}

void f0r_destruct(f0r_instance_t instance) {
  try {
    delete asInstance(instance);
  } catch (...) {
  }
}

// What param points to depends on the index: a double for numeric parameters, a char pointer for
// text ones. The upper and lower bounds are left to setNumber and setText, which ignore an index
// they do not know.
void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (instance == nullptr || param == nullptr)
    return;
  try {
    if (param_index >= frei0r_adapter::kParameterCount)
      asInstance(instance)->setNumber(numericIndex(param_index), *static_cast<double *>(param));
    else
      asInstance(instance)->setText(param_index, *static_cast<f0r_param_string *>(param));
  } catch (...) {
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (param == nullptr)
    return;
  if (param_index >= frei0r_adapter::kParameterCount && param_index < kFrei0rParameterCount) {
    // Without an instance the host gets the declared default, for instance 0.5 for split_position.
    const int numeric = numericIndex(param_index);
    *static_cast<double *>(param) =
        instance ? asInstance(instance)->number(numeric)
                 : frei0r_adapter::kNumericParameters[size_t(numeric)].defaultValue;
    return;
  }
  auto *value = static_cast<f0r_param_string *>(param);
  // A frei0r string is a non-const char pointer, so the empty answer needs an array, not a
  // literal. It is stored before text can throw, so the host gets a valid string even then.
  static char empty[] = "";
  *value = empty;
  if (instance == nullptr)
    return;
  // The characters stay the instance's own: the host must not write to or free them, and setting
  // the same parameter again may move them.
  try {
    *value = const_cast<char *>(asInstance(instance)->text(param_index));
  } catch (...) {
  }
}

// The caller tells the unit of time (see HostClock.h).
void f0r_update(f0r_instance_t instance, double time, const uint32_t *inframe, uint32_t *outframe) {
  updateAt(instance, time, __builtin_return_address(0), inframe, outframe);
}

// A filter has a single input, so the other two frames are ignored.
void f0r_update2(f0r_instance_t instance, double time, const uint32_t *inframe1,
                 const uint32_t * /*inframe2*/, const uint32_t * /*inframe3*/, uint32_t *outframe) {
  updateAt(instance, time, __builtin_return_address(0), inframe1, outframe);
}

} // extern "C"
