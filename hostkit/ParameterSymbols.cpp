// The host's names for the effect's parameters, derived from identifiers alone.
#include "common/ParameterNames.h"
#include "hostkit/Host.h"

namespace hostkit {

std::string symbolForIdentifier(int identifier) {
  using namespace parameter_names;
  if (identifier >= kFirstCurvePoint && identifier <= kLastCurvePoint) {
    // Curve c, point n: X at 6 + 32c + 2(n - 1), Y right after it.
    int offset = identifier - kFirstCurvePoint;
    int curve = offset / (2 * kPointsPerCurve);
    int point = offset % (2 * kPointsPerCurve) / 2 + 1;
    return std::string(kCurveSymbolWords[curve]) + "_POINT" + std::to_string(point) +
           (offset % 2 == 0 ? "_X" : "_Y");
  }
  for (const auto &named : kNamedParameters) {
    if (named.identifier == identifier) {
      return named.symbol;
    }
  }
  return "PARAM_" + std::to_string(identifier);
}

} // namespace hostkit
