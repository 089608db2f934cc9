// The effect's parameters as the element's properties, one for each parameter that carries a
// value, all controllable: sliders as doubles over the slider's range, popups as enums of
// their choices (numbered as the effect numbers them, from 1), checkboxes as booleans. The
// name is the parameter's symbol in lower case with '-' for '_' (MASTER_POINT2_Y becomes
// master-point2-y); the default is the effect's.
#pragma once

#include <glib-object.h>

#include <string>
#include <vector>

#include "presets/Presets.h"

namespace gstreamer_adapter {

struct ParameterProperty {
  int index = 0; // the parameter's
  int type = 0;  // kParamType...
};

std::string propertyName(const std::string &symbol);

// Installs the properties from firstId on; element i of the result is property firstId + i.
std::vector<ParameterProperty> installParameterProperties(GObjectClass *objectClass, guint firstId,
                                                          const presets::Parameters &parameters);

// Between the effect's value and the property's.
void toValue(const ParameterProperty &property, double effectValue, GValue *value);
double fromValue(const ParameterProperty &property, const GValue *value);

} // namespace gstreamer_adapter
