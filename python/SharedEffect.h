// One effect library, for grading frames from any number of threads: each frame takes a host
// of its own from a pool (a host is used by one thread at a time), so frames graded at once
// never wait on each other. The look comes with each frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/rgbcurves/effect/Grader.h"
#include "apps/rgbcurves/looks/LutExport.h"
#include "python/LookRequest.h"

namespace rgbcurves::python {

class SharedEffect {
public:
  explicit SharedEffect(std::shared_ptr<hostkit::EffectLibrary> library);

  const hostkit::EffectLibrary &library() const { return *library_; }
  const presets::Parameters &parameters() const { return parameters_; }

  // The picture graded with look at time seconds, in the picture's own format.
  Picture grade(const Picture &picture, const PreparedLook &look, double seconds);

  // The look at time seconds as a lookup table, as export-lut writes it.
  void exportLut(const LutRequest &request, const PreparedLook &look, double seconds,
                 const std::function<void(const std::string &)> &warn);

private:
  class Lease; // a host from the pool (a new one when all are busy), given back at its end
  std::unique_ptr<Grader> takeGrader();
  void giveBack(std::unique_ptr<Grader> grader);

  std::shared_ptr<hostkit::EffectLibrary> library_;
  presets::Parameters parameters_;
  std::mutex mutex_; // guards idle_
  std::vector<std::unique_ptr<Grader>> idle_;
};

} // namespace rgbcurves::python
