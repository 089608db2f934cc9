/*
 * Publishes the effect's parameters as GObject properties and converts their values both ways.
 * installParameterProperties makes a boolean, enum or double property according to the parameter's
 * type and returns the index and type of each in the order of their ids. toValue and fromValue
 * switch on that stored type, so their cases must stay in step with the kinds of property
 * installed.
 */
#include "adapters/gstreamer/ParameterProperties.h"

#include <gst/gst.h>

#include <cctype>

namespace gstreamer_adapter {

namespace {

constexpr auto kPropertyFlags =
    GParamFlags(G_PARAM_READWRITE | GST_PARAM_CONTROLLABLE | GST_PARAM_MUTABLE_PLAYING);

// "Invert Limit Color" becomes "invert-limit-color", for gst-launch-1.0 and gst-inspect-1.0.
std::string nickOf(const std::string &text, size_t number) {
  // A run of other characters gives a single dash, and none at the start or end: "Red (X)" becomes
  // "red-x". A text with no letter or digit falls back to its number, so the nick is never empty.
  std::string nick;
  for (const unsigned char c : text) {
    if (std::isalnum(c))
      nick += char(std::tolower(c));
    else if (!nick.empty() && nick.back() != '-')
      nick += '-';
  }
  while (!nick.empty() && nick.back() == '-')
    nick.pop_back();
  return nick.empty() ? std::to_string(number) : nick;
}

// GstRgbCurves followed by the symbol in camel case: GstRgbCurvesViewMode.
std::string enumTypeName(const std::string &symbol) {
  std::string name = "GstRgbCurves";
  // Starts true so that the first letter is a capital; each separator sets it again without being
  // copied.
  bool upper = true;
  for (const unsigned char c : symbol) {
    if (!std::isalnum(c)) {
      upper = true;
      continue;
    }
    name += char(upper ? std::toupper(c) : std::tolower(c));
    upper = false;
  }
  return name;
}

// Registered once for the process: GLib keeps the values' addresses.
GType choiceType(const hostkit::ParameterInfo &parameter) {
  const std::string typeName = enumTypeName(parameter.symbol);
  // The type name stands for the whole process, so a second call for the same symbol gets the type
  // already registered.
  if (const GType known = g_type_from_name(typeName.c_str()))
    return known;
  // The extra element stays zeroed and ends the list, as GLib expects. The array and its strings
  // are never freed, because the registered type goes on using them.
  auto *values = new GEnumValue[parameter.choices.size() + 1]{};
  for (size_t i = 0; i < parameter.choices.size(); ++i) {
    // Choices count from 1, the first being 1 and not 0. The effect's popup values are passed
    // through as they are in the default, toValue and fromValue, so this numbering must match
    // them.
    values[i].value = gint(i + 1);
    values[i].value_name = g_strdup(parameter.choices[i].c_str());
    values[i].value_nick = g_strdup(nickOf(parameter.choices[i], i + 1).c_str());
  }
  return g_enum_register_static(g_intern_string(typeName.c_str()), values);
}

std::string joined(const std::vector<std::string> &parts, const char *separator) {
  std::string text;
  for (const std::string &part : parts) {
    // Blank names, and a subgroup named as its group, add nothing.
    if (part.find_first_not_of(' ') == std::string::npos || text.ends_with(part))
      continue;
    if (!text.empty())
      text += separator;
    text += part;
  }
  return text;
}

} // namespace

// RED_POINT3_X becomes red-point3-x.
std::string propertyName(const std::string &symbol) {
  std::string name;
  for (const unsigned char c : symbol)
    name += c == '_' ? '-' : char(std::tolower(c));
  return name;
}

std::vector<ParameterProperty> installParameterProperties(GObjectClass *objectClass, guint firstId,
                                                          const presets::Parameters &parameters) {
  std::vector<ParameterProperty> installed;
  for (const hostkit::ParameterInfo &parameter : parameters) {
    // Entries without a value get no property and use up no id, so the ids run on without gaps.
    if (!parameter.hasValue())
      continue;
    const std::string name = propertyName(parameter.symbol);
    std::vector<std::string> where = parameter.groupPath;
    where.push_back(parameter.type == kParamTypeCheckbox ? parameter.label : parameter.name);
    std::string nick = joined(where, " / ");
    if (nick.empty())
      nick = parameter.symbol;
    const std::string blurb = nick + " (the effect's " + parameter.symbol + ")";

    GParamSpec *spec = nullptr;
    switch (parameter.type) {
    case kParamTypeCheckbox:
      spec = g_param_spec_boolean(name.c_str(), nick.c_str(), blurb.c_str(),
                                  parameter.defaultValue != 0, kPropertyFlags);
      break;
    case kParamTypePopup:
      spec = g_param_spec_enum(name.c_str(), nick.c_str(), blurb.c_str(), choiceType(parameter),
                               gint(parameter.defaultValue), kPropertyFlags);
      break;
    default:
      spec = g_param_spec_double(name.c_str(), nick.c_str(), blurb.c_str(), parameter.minimum,
                                 parameter.maximum, parameter.defaultValue, kPropertyFlags);
      break;
    }
    // The id is taken before push_back, so the first property gets firstId, and an id's entry in
    // the returned list is at id - firstId.
    g_object_class_install_property(objectClass, firstId + guint(installed.size()), spec);
    installed.push_back({parameter.index, parameter.type});
  }
  return installed;
}

// value must already be initialised to the property's own type, since the g_value_set calls do not
// convert.
void toValue(const ParameterProperty &property, double effectValue, GValue *value) {
  switch (property.type) {
  case kParamTypeCheckbox:
    g_value_set_boolean(value, effectValue != 0);
    break;
  case kParamTypePopup:
    g_value_set_enum(value, gint(effectValue));
    break;
  default:
    g_value_set_double(value, effectValue);
    break;
  }
}

double fromValue(const ParameterProperty &property, const GValue *value) {
  switch (property.type) {
  case kParamTypeCheckbox:
    return g_value_get_boolean(value) ? 1 : 0;
  case kParamTypePopup:
    return g_value_get_enum(value);
  default:
    return g_value_get_double(value);
  }
}

} // namespace gstreamer_adapter
