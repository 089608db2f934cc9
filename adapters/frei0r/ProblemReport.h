// What the filter tells the user when it cannot apply the effect: one line on stderr per
// distinct problem for the whole process, however many frames or instances meet it.
#pragma once

#include <string>

namespace frei0r_adapter {

// Prints "rgbcurves (frei0r): <problem>; frames pass through unchanged" the first time this
// problem text is reported.
void reportProblemOnce(const std::string &problem);

// Prints "rgbcurves (frei0r): <notice>" the first time this text is reported.
void reportNoticeOnce(const std::string &notice);

} // namespace frei0r_adapter
