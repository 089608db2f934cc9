#include "adapters/frei0r/BandPool.h"

#include <algorithm>
#include <system_error>

namespace frei0r_adapter {

BandPool::~BandPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workWaiting_.notify_all();
  for (auto &worker : workers_)
    worker.join();
}

void BandPool::startWorkers() {
  while (workers_.size() + 1 < threadCount_) {
    try {
      workers_.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error &) {
      return; // fewer helpers; the calling thread still does every band left
    }
  }
}

void BandPool::participate(Job &job) noexcept {
  try {
    (*job.participant)(job.queue);
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (!job.error)
      job.error = std::current_exception();
  }
}

void BandPool::run(size_t bandCount, const Participant &participant) {
  Job job{&participant, BandQueue(bandCount), 0, nullptr};
  const bool shared = bandCount > 1 && threadCount_ > 1;
  if (shared) {
    size_t helpers = 0;
    {
      std::lock_guard lock(mutex_);
      if (workers_.empty())
        startWorkers();
      jobs_.push_back(&job);
      helpers = std::min<size_t>(bandCount - 1, workers_.size());
    }
    for (size_t i = 0; i < helpers; ++i)
      workWaiting_.notify_one();
  }
  participate(job);
  if (shared) {
    // Every band is handed out once this thread's participant returns; the job leaves the
    // queue under the lock, so no worker can join it after the helpers are counted out.
    std::unique_lock lock(mutex_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    helperLeft_.wait(lock, [&] { return job.helpers == 0; });
  }
  if (job.error)
    std::rethrow_exception(job.error);
}

void BandPool::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Job *job = nullptr;
    workWaiting_.wait(lock, [&] {
      if (stopping_)
        return true;
      for (Job *waiting : jobs_)
        if (!waiting->queue.exhausted()) {
          job = waiting;
          return true;
        }
      return false;
    });
    if (job == nullptr)
      return; // stopping
    ++job->helpers;
    lock.unlock();
    participate(*job);
    lock.lock();
    if (--job->helpers == 0)
      helperLeft_.notify_all();
  }
}

} // namespace frei0r_adapter
