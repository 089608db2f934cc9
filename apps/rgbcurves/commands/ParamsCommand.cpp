// rgbcurves params: the parameter set as the effect defined it, as a table or as JSON.
#include <cstdio>
#include <string>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/effect/Grader.h"

namespace rgbcurves {
namespace {

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 100 gives "100", and
// 1234567 gives "1.23457e+06". The longest such text fits well within 32 bytes.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The separator goes before each part but the first, so an empty list gives an empty string.
std::string joined(const std::vector<std::string> &parts, const char *separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i)
    text += (i ? separator : "") + parts[i];
  return text;
}

// The widths here must match those of the row format below. They are minimums: a longer symbol or
// range pushes the rest of its row to the right and is not cut.
void printTable(const presets::Parameters &params) {
  std::printf("%5s %4s  %-34s %-10s %-12s %-8s %s\n", "INDEX", "ID", "SYMBOL", "TYPE", "RANGE",
              "DEFAULT", "NAME");
  for (const auto &p : params) {
    // Nesting shows as indentation of the symbol; an end sits at its start's depth.
    const std::string symbol = std::string(2 * p.groupPath.size(), ' ') + p.symbol;
    // These stay empty for an entry without a value, such as a group, and print as blank columns.
    std::string range, fallback, details;
    if (p.hasValue()) {
      range = number(p.minimum) + " to " + number(p.maximum);
      fallback = number(p.defaultValue);
    }
    // Each of these tests assigns details and does not append, so the last one that holds decides
    // what the row ends with.
    if (p.type == kParamTypePopup)
      details = "  choices: " + joined(p.choices, "|");
    if (p.type == kParamTypeCheckbox)
      details = "  label: \"" + p.label + "\"";
    if (p.type == kParamTypeFloatSlider)
      details = "  precision " + std::to_string(p.precision);
    if (p.groupNumber != 0)
      details = "  group number " + std::to_string(p.groupNumber);
    std::printf("%5d %4d  %-34s %-10s %-12s %-8s \"%s\"%s\n", p.index, p.identifier, symbol.c_str(),
                presets::parameterTypeName(p.type).c_str(), range.c_str(), fallback.c_str(),
                p.name.c_str(), details.c_str());
  }
}

} // namespace

// The effect is loaded and asked in both cases, so table and JSON show what it defines itself, not
// a list kept here.
int runParams(const ParamsOptions &options) {
  Grader grader(loadEffect(options.effect));
  if (options.json)
    std::printf("%s\n", presets::parametersToJson(grader.parameters()).c_str());
  else
    printTable(grader.parameters());
  return 0;
}

void declareParams(CLI::App &command, ParamsOptions &options) {
  command.description("The parameters the effect defines");
  command.add_flag("--json", options.json, "A JSON array, as docs/parameters.md describes");
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves params", "rgbcurves params --json > parameters.json"});
}

} // namespace rgbcurves
