// One instance of the effect, started and defined, with a look applied: grades pictures
// through the host kit exactly as an editor would. Each thread uses a Grader of its own;
// any number of them may share one EffectLibrary.
#pragma once

#include <memory>
#include <vector>

#include "apps/rgbcurves/pictures/Picture.h"
#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace rgbcurves {

class Grader {
public:
  explicit Grader(std::shared_ptr<hostkit::EffectLibrary> library);

  const presets::Parameters &parameters() const { return host_.parameters(); }
  hostkit::Host &host() { return host_; }
  void setLook(const std::vector<presets::Assignment> &look); // defaults, then the look
  void setPixelAspect(HostRatio aspect);

  // Grades picture as the effect sees it in format (the picture's own when it is the
  // same: then no conversion touches the values), and returns the result in the picture's
  // format.
  Picture grade(const Picture &picture, PixelFormatCode format);
  // The same into result, whose pixels are reused when it has the size and format already:
  // a video's frames then fault no fresh pages in.
  void gradeInto(const Picture &picture, PixelFormatCode format, Picture &result);

private:
  hostkit::Host host_;
  HostRatio pixelAspect_{1, 1};
};

} // namespace rgbcurves
