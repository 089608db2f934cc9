// The files the looks tests read from the source tree.
#pragma once

#include <string>

namespace looktest {

inline const std::string kPhoto = RGBCURVES_SOURCE_DIR "/tests/data/astronaut.png";
inline const std::string kData = RGBCURVES_SOURCE_DIR "/tests/looks/data";
inline const std::string kLooks = RGBCURVES_SOURCE_DIR "/looks";

} // namespace looktest
