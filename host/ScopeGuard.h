// Runs a release action when the scope ends, on every way out.
#pragma once

#include <utility>

namespace HXFilter {

template <typename Release> class ScopeGuard {
public:
  explicit ScopeGuard(Release release) : release_(std::move(release)) {}
  ~ScopeGuard() {
    if (active_)
      release_();
  }
  ScopeGuard(const ScopeGuard &) = delete;
  ScopeGuard &operator=(const ScopeGuard &) = delete;
  void dismiss() { active_ = false; }

private:
  Release release_;
  bool active_ = true;
};

} // namespace HXFilter
