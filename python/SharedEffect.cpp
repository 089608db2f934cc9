/*
 * Grades frames and exports tables through a pool of Graders: a Lease takes one when constructed
 * and returns it when destroyed, also when grading throws, so later calls can reuse it.
 */
#include "python/SharedEffect.h"

namespace rgbcurves::python {

class SharedEffect::Lease {
public:
  explicit Lease(SharedEffect &owner) : owner_(owner), grader_(owner.takeGrader()) {}
  ~Lease() { owner_.giveBack(std::move(grader_)); }
  Lease(const Lease &) = delete;
  Lease &operator=(const Lease &) = delete;
  Grader &operator*() { return *grader_; }
  Grader *operator->() { return grader_.get(); }

private:
  SharedEffect &owner_;
  std::unique_ptr<Grader> grader_;
};

SharedEffect::SharedEffect(std::shared_ptr<hostkit::EffectLibrary> library)
    : library_(std::move(library)) {
  // Built to read the parameters, then pooled so the first frame reuses it.
  auto first = std::make_unique<Grader>(library_);
  parameters_ = first->parameters();
  idle_.push_back(std::move(first));
}

std::unique_ptr<Grader> SharedEffect::takeGrader() {
  {
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto grader = std::move(idle_.back());
      idle_.pop_back();
      return grader;
    }
  }
  // Built after the lock is released, so construction doesn't hold up threads taking or returning
  // graders.
  return std::make_unique<Grader>(library_);
}

void SharedEffect::giveBack(std::unique_ptr<Grader> grader) {
  const std::lock_guard lock(mutex_);
  idle_.push_back(std::move(grader));
}

Picture SharedEffect::grade(const Picture &picture, const PreparedLook &look, double seconds) {
  const auto values = look.at(seconds);
  Lease grader(*this);
  // A pooled grader may still hold another frame's look.
  grader->setLook(values);
  return grader->grade(picture, picture.format);
}

void SharedEffect::exportLut(const LutRequest &request, const PreparedLook &look, double seconds,
                             const std::function<void(const std::string &)> &warn) {
  const auto values = look.at(seconds);
  Lease grader(*this);
  // Qualified because the plain name would find this member function, not the free one.
  rgbcurves::exportLut(*grader, values, request, warn);
}

} // namespace rgbcurves::python
