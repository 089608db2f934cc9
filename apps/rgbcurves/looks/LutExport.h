// A look sampled through the effect into a colour lookup table and written out: a .cube file
// (1D or 3D) or a Hald CLUT picture. Shared by export-lut and the Python module.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/rgbcurves/effect/Grader.h"
#include "presets/Presets.h"

namespace rgbcurves {

// A table that cannot be made as asked (the look, the type or the settings do not fit); other
// failures (writing the file) are plain runtime errors.
class LutRefusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct LutRequest {
  std::string output;  // the extension chooses the type: .cube, or .png/.tif/.tiff (Hald)
  bool oneD = false;   // a 1D table (refused for a qualifier-limited look)
  bool threeD = false; // a 3D table even when a 1D one would hold the look
  int size = 0;        // 0: 1024 (1D) or 33 (3D)
  int level = 0;       // Hald pictures; 0: 8
  std::string title;   // empty: the output's name
};

// Throws, before anything is written, for a table type the output's extension does not name,
// settings that do not fit it, or an output path that may not be written.
void checkLutRequest(const LutRequest &request);

// What was written.
struct LutWritten {
  bool threeD = false;
  int size = 0; // entries per channel
};

// Writes the table of look (applied to grader over the defaults). What the table has to leave
// out of the look is said through warn, one sentence each.
LutWritten exportLut(Grader &grader, std::vector<presets::Assignment> look,
                     const LutRequest &request,
                     const std::function<void(const std::string &)> &warn);

// GIMP's Curves settings (its Curves tool's "# GIMP curves tool settings" file) holding the
// look's 1D table as explicit curves of this many samples: the red, green and blue curves
// each the effect's whole chain for that channel, the value curve straight. Applied to 8-bit
// pictures they give the effect's codes exactly, where points through the look's own curves
// would be splines of GIMP's own, not the effect's. Refused, as a 1D table, for a look whose
// qualifier limits the correction by colour.
inline constexpr int kGimpSamples = 256;
void exportGimpCurves(Grader &grader, std::vector<presets::Assignment> look,
                      const std::string &output,
                      const std::function<void(const std::string &)> &warn);

} // namespace rgbcurves
