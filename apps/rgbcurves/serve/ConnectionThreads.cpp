/*
 * Hands each job to an idle thread, to a new one below the limit, or else runs it on the caller's
 * own thread.
 */
#include "apps/rgbcurves/serve/ConnectionThreads.h"

namespace rgbcurves::serve {
namespace {

thread_local bool refusingHere = false;

} // namespace

ConnectionThreads::~ConnectionThreads() {
  shutdown();
}

bool ConnectionThreads::refusing() {
  return refusingHere;
}

void ConnectionThreads::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // idle_ still counts threads notified but not yet awake, so queued jobs are set against it:
    // with one idle and one queued, a further job needs a new thread.
    if (idle_ > jobs_.size() || threads_.size() < limit_) {
      jobs_.push_back(std::move(job));
      if (idle_ >= jobs_.size())
        wake_.notify_one();
      else
        threads_.emplace_back([this] { work(); });
      return;
    }
  }
  refusingHere = true;
  job();
  refusingHere = false;
}

void ConnectionThreads::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    --idle_;
    // Stopping ends a thread only once the queue is empty.
    if (jobs_.empty())
      return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

void ConnectionThreads::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Joined without the lock, which the threads need to finish.
  wake_.notify_all();
  for (auto &thread : threads_)
    if (thread.joinable())
      thread.join();
  threads_.clear();
}

} // namespace rgbcurves::serve
