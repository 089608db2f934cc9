/*
 * Lets one piece of work through at a time: enter() sets the working flag and hands out a Turn,
 * whose destructor calls leave() to clear the flag and wake the waiters.
 */
#include "apps/rgbcurves/serve/RenderQueue.h"

namespace rgbcurves::serve {

RenderQueue::Turn RenderQueue::enter(Kind kind) {
  std::unique_lock lock(mutex_);
  if (kind == Kind::preview) {
    const std::uint64_t ticket = ++newestPreview_;
    changed_.notify_all(); // an older preview waiting leaves now
    changed_.wait(lock, [&] { return !working_ || ticket != newestPreview_; });
    if (ticket != newestPreview_)
      throw Superseded();
  } else {
    if (otherWaiting_ >= otherLimit_)
      throw Busy();
    ++otherWaiting_;
    changed_.wait(lock, [&] { return !working_; });
    --otherWaiting_;
  }
  working_ = true;
  return Turn(*this);
}

void RenderQueue::leave() {
  {
    std::lock_guard lock(mutex_);
    working_ = false;
  }
  // Wakes everyone, because previews and other work wait on this one variable with different
  // conditions.
  changed_.notify_all();
}

} // namespace rgbcurves::serve
