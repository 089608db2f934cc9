// The preset library's JSON, but for the timeline reader, which walks the values parsed here:
// the checked parse every look file goes through, reading presets (named keys for the look's
// settings, curves as point lists and a "parameters" object for anything by symbol or
// identifier; unknown keys are errors so that a misspelt key never goes unnoticed), and
// writing the parameter list. Both formats are
// documented in docs/presets.md and docs/parameters.md.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "common/ParameterNames.h"
#include "presets/JsonParsing.h"
#include "presets/Presets.h"
#include "presets/TextHelpers.h"

namespace presets {
namespace {

// Every named setting a preset can hold, by its dotted key path, from the shared parameter
// list. The containers ("splitView", "qualifier", "qualifier.hue"...) are the prefixes of
// these paths.
struct NamedKey {
  std::string_view path;
  std::string_view symbol;
};
constexpr auto kNamedKeys = [] {
  constexpr auto isKeyed = [](const parameter_names::NamedParameter &p) { return *p.presetKey; };
  std::array<NamedKey, std::ranges::count_if(parameter_names::kNamedParameters, isKeyed)> keys{};
  std::size_t next = 0;
  for (const auto &named : parameter_names::kNamedParameters)
    if (isKeyed(named))
      keys[next++] = {named.presetKey, named.symbol};
  return keys;
}();
// The top level in the order the format documents it, ahead of the keys it holds below.
constexpr std::string_view kTopLevelKeys[] = {"version", "description", "curves",    "parameters",
                                              "output",  "showMask",    "splitView", "qualifier"};
constexpr int kFormatVersion = 1;
// A preset nests four levels deep ("curves", a curve, its points, a point). The bound keeps
// a hostile file from building a value whose recursive handling would exhaust the stack.
constexpr int kMaxNesting = 32;

// Refuses, in one pass over the text, objects and arrays nested deeper than kMaxNesting and
// an object that repeats a key (the JSON library would keep the last one without a word).
// Only text that passes is then built into a value, by the library's plain parser: its
// parser callback rescans the open array after each nested value, quadratic in its length.
class ParseChecks : public nlohmann::json_sax<Json> {
public:
  // Empty when the text passed; else what was wrong ("not valid JSON: ..." for syntax).
  const std::string &refusal() const { return refusal_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t &) override { return true; }
  bool string(string_t &) override { return true; }
  bool binary(binary_t &) override { return true; }

  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return enter();
  }
  bool key(string_t &name) override {
    if (keys_.back().insert(name).second)
      return true;
    return refuse("the key \"" + text::shown(name) + "\" appears twice in one object");
  }
  bool end_object() override {
    keys_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override {
    --depth_;
    return true;
  }

  // Syntax errors and numbers beyond a double's range (1e400) alike.
  bool parse_error(std::size_t, const std::string &, const Json::exception &e) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    const std::string message = e.what();
    const auto close = message.find("] ");
    return refuse(
        "not valid JSON: " +
        text::shown(close == std::string::npos ? message : message.substr(close + 2), 200));
  }

private:
  bool enter() {
    if (depth_ >= kMaxNesting)
      return refuse("objects and arrays are nested more than " + std::to_string(kMaxNesting) +
                    " deep");
    ++depth_;
    return true;
  }
  bool refuse(std::string message) {
    refusal_ = std::move(message);
    return false;
  }

  int depth_ = 0;
  std::vector<std::set<std::string>> keys_; // the keys of each open object, innermost last
  std::string refusal_;
};

} // namespace

Json parseLookJson(const std::string &text, const std::string &origin) {
  ParseChecks checks;
  if (!Json::sax_parse(text, &checks))
    throw Error(origin + ": " + checks.refusal());
  return Json::parse(text);
}

namespace {

class Reader {
public:
  Reader(const std::string &origin, const Parameters &params) : origin_(origin), params_(params) {}

  std::vector<Assignment> read(const Json &root) {
    if (!root.is_object())
      throw Error(origin_ + ": expected a JSON object at the top, found " + root.type_name());
    // Curves first, then the named settings, then "parameters", so that the generic form
    // can refine anything the named keys set.
    if (root.contains("version"))
      readVersion(root["version"]);
    if (root.contains("description") && !root["description"].is_string())
      fail("description", "expected a string");
    if (root.contains("curves"))
      readCurves(root["curves"]);
    readNamed(root, "");
    if (root.contains("parameters"))
      readGeneric(root["parameters"]);
    return std::move(assignments_);
  }

private:
  [[noreturn]] void fail(const std::string &key, const std::string &message) const {
    throw Error(origin_ + ": \"" + text::shown(key) + "\": " + message);
  }

  // A value from the file, as a message may quote it (short; the nesting is bounded).
  static std::string shownValue(const Json &value) {
    return text::shown(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  void readVersion(const Json &value) const {
    if (!value.is_number_integer() || value.get<long long>() != kFormatVersion)
      fail("version",
           "expected " + std::to_string(kFormatVersion) + ", found " + shownValue(value));
  }

  void readCurves(const Json &curves) {
    if (!curves.is_object())
      fail("curves", std::string("expected an object, found ") + curves.type_name());
    for (const auto &[name, points] : curves.items()) {
      int curve = 0;
      while (curve < kCurveCount && name != kCurveNames[size_t(curve)])
        ++curve;
      if (curve == kCurveCount)
        fail("curves." + name, "unknown curve: expected master, red, green or blue");
      const std::string key = "curves." + name;
      if (!points.is_array())
        fail(key, std::string("expected an array of [x, y] points, found ") + points.type_name());
      std::vector<CurvePoint> list;
      for (const auto &point : points) {
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() ||
            !point[1].is_number())
          fail(key, "expected points as [x, y] pairs of numbers, found " + shownValue(point));
        list.push_back({point[0].get<double>(), point[1].get<double>()});
      }
      const auto assigned = assignCurve(Curve(curve), list, params_, origin_);
      assignments_.insert(assignments_.end(), assigned.begin(), assigned.end());
    }
  }

  // Walks an object of named keys; prefix is the dotted path of the object ("" at the top).
  void readNamed(const Json &object, const std::string &prefix) {
    for (const auto &[name, value] : object.items()) {
      const std::string path = prefix + name;
      if (prefix.empty() &&
          (name == "version" || name == "description" || name == "curves" || name == "parameters"))
        continue;
      if (const NamedKey *key = findKey(path)) {
        assignments_.push_back(valueFor(path, std::string(key->symbol), value));
      } else if (isContainer(path)) {
        if (!value.is_object())
          fail(path, std::string("expected an object, found ") + value.type_name());
        readNamed(value, path + ".");
      } else {
        fail(path, "unknown key: expected one of " + keysUnder(prefix));
      }
    }
  }

  void readGeneric(const Json &object) {
    if (!object.is_object())
      fail("parameters", std::string("expected an object, found ") + object.type_name());
    for (const auto &[name, value] : object.items()) {
      assignments_.push_back(valueFor("parameters." + name, name, value));
    }
  }

  // Strings as on the command line; numbers and booleans as such.
  Assignment valueFor(const std::string &path, const std::string &name, const Json &value) const {
    try {
      const auto &param = findParameter(name, params_);
      if (value.is_string())
        return parseValue(param, value.get<std::string>());
      if (value.is_boolean() && param.type == kParamTypeCheckbox)
        return {param.index, value.get<bool>() ? 1.0 : 0.0};
      if (value.is_number())
        return checkValue(param, value.get<double>());
      if (value.is_boolean())
        throw Error(param.symbol + ": true/false fits checkboxes only");
    } catch (const Error &e) {
      fail(path, e.what());
    }
    fail(path,
         "expected a number, a text or (for checkboxes) true/false, found " + shownValue(value));
  }

  static const NamedKey *findKey(const std::string &path) {
    for (const auto &key : kNamedKeys)
      if (key.path == path)
        return &key;
    return nullptr;
  }

  static bool isContainer(const std::string &path) {
    for (const auto &key : kNamedKeys)
      if (key.path.size() > path.size() && key.path.starts_with(path) &&
          key.path[path.size()] == '.')
        return true;
    return false;
  }

  // The names allowed directly inside an object, for the message of an unknown key.
  static std::string keysUnder(const std::string &prefix) {
    std::vector<std::string> names;
    if (prefix.empty())
      names.assign(std::begin(kTopLevelKeys), std::end(kTopLevelKeys));
    for (const auto &key : kNamedKeys) {
      if (!key.path.starts_with(prefix))
        continue;
      const auto rest = key.path.substr(prefix.size());
      std::string name(rest.substr(0, rest.find('.')));
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
      list += (i ? ", " : "") + names[i];
    return list;
  }

  const std::string &origin_;
  const Parameters &params_;
  std::vector<Assignment> assignments_;
};

} // namespace

std::string parameterTypeName(int type) {
  switch (type) {
  case kParamTypeCheckbox:
    return "checkbox";
  case kParamTypePopup:
    return "popup";
  case kParamTypeFloatSlider:
    return "slider";
  case kParamTypeGroupStart:
    return "groupStart";
  case kParamTypeGroupEnd:
    return "groupEnd";
  default:
    return "type" + std::to_string(type);
  }
}

std::string parametersToJson(const Parameters &params) {
  // Keys in the order a reader looks for them, not sorted.
  using OrderedJson = nlohmann::ordered_json;
  OrderedJson list = OrderedJson::array();
  for (const auto &param : params) {
    OrderedJson entry = {{"index", param.index},
                         {"identifier", param.identifier},
                         {"symbol", param.symbol},
                         {"name", param.name},
                         {"type", parameterTypeName(param.type)},
                         {"group", param.groupPath},
                         {"flags", param.flags},
                         {"uiFlags", param.uiFlags}};
    switch (param.type) {
    case kParamTypeFloatSlider:
      entry["min"] = param.minimum;
      entry["max"] = param.maximum;
      entry["default"] = param.defaultValue;
      entry["precision"] = param.precision;
      break;
    case kParamTypePopup:
    case kParamTypeCheckbox: // whole numbers: 1-based choices, 0/1
      entry["min"] = int(param.minimum);
      entry["max"] = int(param.maximum);
      entry["default"] = int(param.defaultValue);
      break;
    default:
      if (param.groupNumber != 0)
        entry["groupNumber"] = param.groupNumber;
    }
    if (param.type == kParamTypePopup)
      entry["choices"] = param.choices;
    if (param.type == kParamTypeCheckbox)
      entry["label"] = param.label;
    list.push_back(std::move(entry));
  }
  return list.dump(2);
}

std::vector<Assignment> readJsonPreset(const std::string &text, const std::string &origin,
                                       const Parameters &params) {
  return Reader(origin, params).read(parseLookJson(text, origin));
}

std::vector<Assignment> readParsedPreset(const Json &root, const std::string &origin,
                                         const Parameters &params) {
  return Reader(origin, params).read(root);
}

} // namespace presets
