/*
 * Pairs each red curve value with the blue value of the same point once, at construction, by
 * comparing symbols, so later work on a host needs indices alone. exchangeable then tests a host
 * against the recorded defaults; exchange trades the paired values without testing, so a caller
 * asks exchangeable first.
 */
#include "adapters/frei0r/RedBlueCurves.h"

#include <map>
#include <string>

namespace frei0r_adapter {

namespace {

bool startsWith(const std::string &text, const std::string &start) {
  return text.compare(0, start.size(), start) == 0;
}

// Values that change which pixels are corrected or how a curve is drawn, never how one
// channel depends on another.
bool freeToChange(const std::string &symbol) {
  for (const char *curve : {"MASTER_POINT", "RED_POINT", "GREEN_POINT", "BLUE_POINT"})
    if (startsWith(symbol, curve))
      return true;
  return symbol == "SHOW_SPLIT_VIEW" || symbol == "SPLIT_VIEW_LAYOUT" ||
         symbol == "SPLIT_VIEW_PERCENT";
}

} // namespace

// RED_POINT3_X finds its partner under the key _POINT3_X, which is what BLUE_POINT3_X leaves
// without its first four letters. An unpaired point on either side empties redAndBlue_, and the
// empty list makes exchangeable answer false.
RedBlueCurves::RedBlueCurves(const std::vector<hostkit::ParameterInfo> &parameters) {
  std::map<std::string, int> blue;
  for (const hostkit::ParameterInfo &parameter : parameters)
    if (parameter.hasValue() && startsWith(parameter.symbol, "BLUE_POINT"))
      blue[parameter.symbol.substr(4)] = parameter.index; // "_POINT3_X"
  for (const hostkit::ParameterInfo &parameter : parameters) {
    if (!parameter.hasValue())
      continue;
    if (!freeToChange(parameter.symbol))
      fixed_.emplace_back(parameter.index, parameter.defaultValue);
    if (startsWith(parameter.symbol, "RED_POINT")) {
      const auto match = blue.find(parameter.symbol.substr(3));
      if (match == blue.end()) {
        redAndBlue_.clear();
        return;
      }
      redAndBlue_.emplace_back(parameter.index, match->second);
      blue.erase(match);
    }
  }
  if (!blue.empty())
    redAndBlue_.clear(); // a blue point without its red one
}

bool RedBlueCurves::exchangeable(const hostkit::Host &host) const {
  if (redAndBlue_.empty())
    return false;
  // A negated equality, so that NaN counts as changed and refuses the exchange.
  for (const auto &[index, defaultValue] : fixed_)
    if (!(host.value(index) == defaultValue))
      return false;
  return true;
}

// A second call puts the curves back, so the caller has to remember which state the host is in.
void RedBlueCurves::exchange(hostkit::Host &host) const {
  for (const auto &[red, blue] : redAndBlue_) {
    const double redValue = host.value(red);
    host.setRawValue(red, host.value(blue));
    host.setRawValue(blue, redValue);
  }
}

} // namespace frei0r_adapter
