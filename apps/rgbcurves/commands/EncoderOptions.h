// The video encoder settings render and batch both take, with the same meaning in each.
#pragma once

#include <optional>
#include <string>

namespace rgbcurves {

struct EncoderOptions {
  std::string encoder;      // empty: by container and source
  std::optional<int> crf{}; // constant quality
  std::string preset{};     // the encoder's speed preset (--preset names a look file already)
  std::string bitrate{};    // bits per second ("8M"); empty: constant quality
};

} // namespace rgbcurves
