// Names and values as users type them, checked against the parameter list the effect defined.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "presets/Presets.h"
#include "presets/TextHelpers.h"

namespace presets {
namespace {

using text::equalsIgnoringCase;
using text::number;
using text::shown;
using text::trim;

// A whole text as a finite number; nothing else may follow it.
bool parseNumber(const std::string &text, double &value) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  // from_chars takes a leading '-' but not a '+', so the plus is stepped over first.
  if (begin != end && *begin == '+')
    ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // The stop test refuses trailing text such as "5px"; isfinite refuses "inf" and "nan", which
  // from_chars accepts. An empty text already fails with an error code.
  return error == std::errc() && stop == end && std::isfinite(value);
}

std::string displayName(const hostkit::ParameterInfo &param) {
  return param.symbol.empty() ? "parameter " + std::to_string(param.identifier) : param.symbol;
}

std::string choiceList(const hostkit::ParameterInfo &param) {
  std::string list;
  for (size_t i = 0; i < param.choices.size(); ++i)
    list += (i ? ", \"" : "\"") + param.choices[i] + "\"";
  return list;
}

} // namespace

// The result refers to an element of params, so it is valid only as long as that list lives
// unchanged.
const hostkit::ParameterInfo &findParameter(const std::string &name, const Parameters &params) {
  const std::string wanted = trim(name);
  double number = 0;
  const bool byIdentifier = !wanted.empty() && std::isdigit(static_cast<unsigned char>(wanted[0]));
  // "12" and "12.0" both find identifier 12. A text such as "1.5" or "2ND" is no whole number and
  // falls through to the symbol search, as does "+5", which does not start with a digit.
  if (byIdentifier && parseNumber(wanted, number) && number == std::floor(number)) {
    for (const auto &param : params)
      if (param.identifier == number)
        return param;
    throw Error("unknown parameter identifier " + shown(wanted) +
                ": no parameter has it (identifiers are listed by \"params\")");
  }
  for (const auto &param : params)
    if (!param.symbol.empty() && equalsIgnoringCase(param.symbol, wanted))
      return param;
  throw Error("unknown parameter \"" + shown(wanted) +
              "\": expected a symbolic name such as VIEW_MODE or MASTER_POINT2_X, or an "
              "identifier");
}

// Numbers from a JSON value and numbers parsed from text both pass through here, so the two forms
// share the same ranges and messages.
Assignment checkValue(const hostkit::ParameterInfo &param, double value) {
  const std::string name = displayName(param);
  if (param.isGroup())
    throw Error(name + " is a group and takes no value");
  // This has to precede the range tests: NaN compares false with both slider bounds and would pass
  // as in range.
  if (!std::isfinite(value))
    throw Error(name + ": expected a finite number");
  switch (param.type) {
  case kParamTypeFloatSlider:
    if (value < param.minimum || value > param.maximum)
      throw Error(name + " = " + number(value) + " is out of range: expected " +
                  number(param.minimum) + " to " + number(param.maximum));
    return {param.index, value};
  case kParamTypePopup:
    // Choices count from 1: with three of them 1, 2 and 3 pass, while 0, 1.5 and 4 throw. An empty
    // choice list lets no number through.
    if (value != std::floor(value) || value < 1 || value > double(param.choices.size()))
      throw Error(name + " = " + number(value) + " is out of range: expected " + choiceList(param) +
                  " or a number 1 to " + std::to_string(param.choices.size()));
    return {param.index, value};
  case kParamTypeCheckbox:
    if (value != 0 && value != 1)
      throw Error(name + " = " + number(value) + " is out of range: expected on/off, true/false " +
                  "or 1/0");
    return {param.index, value};
  default:
    throw Error(name + " has type " + std::to_string(param.type) + ", which takes no value");
  }
}

// Matches words here and leaves the range check of slider and popup numbers to checkValue.
// Surrounding blanks are trimmed before any comparison.
Assignment parseValue(const hostkit::ParameterInfo &param, const std::string &rawText) {
  const std::string name = displayName(param);
  const std::string text = trim(rawText);
  double value = 0;
  switch (param.type) {
  case kParamTypeFloatSlider:
    if (!parseNumber(text, value))
      throw Error(name + " = \"" + shown(text) + "\": expected a number from " +
                  number(param.minimum) + " to " + number(param.maximum));
    return checkValue(param, value);
  case kParamTypePopup: {
    // Exact text first, so that a choice differing from another only by case stays reachable.
    for (size_t i = 0; i < param.choices.size(); ++i)
      if (param.choices[i] == text)
        return {param.index, double(i + 1)};
    for (size_t i = 0; i < param.choices.size(); ++i)
      if (equalsIgnoringCase(param.choices[i], text))
        return {param.index, double(i + 1)};
    // Numbers come after the choice texts, so a choice that looks like a number wins: with choices
    // "2", "4" and "8", the text "4" gives value 2, the position of "4", and "3" gives the third
    // choice.
    if (parseNumber(text, value))
      return checkValue(param, value);
    throw Error(name + " = \"" + shown(text) + "\": expected " + choiceList(param) +
                " or a number 1 to " + std::to_string(param.choices.size()));
  }
  case kParamTypeCheckbox:
    for (const char *on : {"on", "true", "1"})
      if (equalsIgnoringCase(text, on))
        return {param.index, 1};
    for (const char *off : {"off", "false", "0"})
      if (equalsIgnoringCase(text, off))
        return {param.index, 0};
    throw Error(name + " = \"" + shown(text) + "\": expected on/off, true/false or 1/0");
  default:
    return checkValue(param, 0); // throws: groups take no value
  }
}

Assignment parseSetItem(const std::string &item, const Parameters &params) {
  const auto split = item.find_first_of("=:");
  // Only the name must be present; an empty value goes on to parseValue, which judges it by the
  // parameter's type. Separators after the first stay in the value, so "A=b:c" means name "A" and
  // value "b:c".
  if (split == std::string::npos || trim(item.substr(0, split)).empty())
    throw Error("\"" + shown(item) + "\": expected NAME=VALUE or NAME:VALUE");
  return parseValue(findParameter(item.substr(0, split), params), item.substr(split + 1));
}

std::vector<Assignment> parseSetList(const std::string &list, const Parameters &params) {
  std::vector<Assignment> assignments;
  size_t start = 0;
  // The bound is inclusive so that the last item needs no ';' after it. "A=1;;B=2;" gives two
  // assignments; the empty pieces at 4 and 9 are skipped, and start then becomes 10, past the size
  // of 9. A bad item throws, and the whole list is lost with it.
  while (start <= list.size()) {
    const auto stop = std::min(list.find(';', start), list.size());
    const std::string item = list.substr(start, stop - start);
    if (!trim(item).empty())
      assignments.push_back(parseSetItem(item, params));
    start = stop + 1;
  }
  return assignments;
}

// No value is checked here, as the functions that make assignments do that. An index that occurs
// twice is set twice, the later value last, which lets a later item refine an earlier one.
void apply(const std::vector<Assignment> &assignments, hostkit::Host &host) {
  for (const auto &assignment : assignments)
    host.setValue(assignment.index, assignment.value);
}

std::vector<Assignment> readPresetFile(const std::string &path, const Parameters &params,
                                       std::vector<std::string> *notes) {
  // Searching for both characters finds a dot only if no '/' follows it: "looks.v2/warm" stops at
  // the slash and has no extension, while "looks.v2/warm.JSON" gives ".JSON", lowered below to
  // ".json".
  const auto dot = path.find_last_of("./");
  std::string extension = dot == std::string::npos || path[dot] != '.' ? "" : path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  const bool gimp = extension == ".curves" || extension == ".crv" || extension == ".settings";
  // The type is settled before the file is opened, so a path with an unknown extension fails with
  // this message whether or not the file exists.
  if (extension != ".json" && extension != ".acv" && !gimp)
    throw Error(path + ": unknown preset type \"" + extension +
                "\": expected a .json preset, an .acv curve file or a GIMP Curves preset "
                "(.curves, .crv, .settings)");
  const std::vector<uint8_t> bytes = readLookFile(path, "preset file");
  if (extension == ".acv")
    return readCurveFile(bytes, path, params);
  // Of the three readers only this one takes notes; for the other formats the caller's list stays
  // as it was.
  if (gimp)
    return readGimpCurves(std::string(bytes.begin(), bytes.end()), path, params, notes);
  return readJsonPreset(std::string(bytes.begin(), bytes.end()), path, params);
}

} // namespace presets
