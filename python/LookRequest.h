// The look a Python caller asks for: a shipped look's name or a look file (JSON, .acv, GIMP
// Curves, or a timeline), preset files, and settings by parameter name, applied in that order.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presets/Presets.h"
#include "presets/Timeline.h"

namespace rgbcurves::python {

struct LookRequest {
  std::vector<std::string> looks;                            // names or paths
  std::vector<std::string> presets;                          // paths
  std::vector<std::pair<std::string, std::string>> settings; // NAME, VALUE as --set reads it
};

// A look made ready for frames: a timeline's values at a frame's time come first, then the
// fixed assignments.
struct PreparedLook {
  std::shared_ptr<const presets::Timeline> timeline; // null: none
  std::vector<presets::Assignment> assignments;

  // Throws presets::Error for a non-finite time or one the timeline cannot place.
  std::vector<presets::Assignment> at(double seconds) const;
};

// Reads every file of request against params. Throws MissingFile for a file that does not
// exist, presets::Error for anything else wrong, with the command line's messages; a file's
// notes (approximations) go to note.
PreparedLook prepareLook(const LookRequest &request, const presets::Parameters &params,
                         const std::vector<std::string> &lookFolders,
                         std::vector<std::string> *notes);

} // namespace rgbcurves::python
