// Rendering frei0r's RGBA frames without swapping red and blue: the effect takes them as its
// "bgra", byte 0 as blue and byte 2 as red, and is given the red curve in the blue curve's
// values and the blue curve in the red's.
//
// That gives the same bytes only where each output channel comes from its own input channel
// alone, through steps that are the same for red, green and blue given the same curve: the
// composite output with every qualifier value at its default, so that every pixel has one
// weight. Luma, hue and saturation weigh the channels differently, so any other look keeps
// the swaps. The split view only copies pixels and may be on.
#pragma once

#include <utility>
#include <vector>

#include "hostkit/Host.h"

namespace frei0r_adapter {

class RedBlueCurves {
public:
  // From the effect's parameter list; when the list has no red and blue curves of the same
  // points, exchangeable() is never true.
  explicit RedBlueCurves(const std::vector<hostkit::ParameterInfo> &parameters);

  // Whether host's values make a look whose channels may be exchanged so.
  bool exchangeable(const hostkit::Host &host) const;
  // Exchanges the red and blue curves' values of host.
  void exchange(hostkit::Host &host) const;

private:
  std::vector<std::pair<int, int>> redAndBlue_; // indices of each red point value and its blue
  std::vector<std::pair<int, double>> fixed_;   // indices of the values that must keep their
                                                // default, and those defaults
};

} // namespace frei0r_adapter
