#include "adapters/frei0r/BandPool.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace frei0r_adapter {

std::shared_ptr<BandPool> sharedBandPool(unsigned threadCount) {
  static std::mutex mutex;
  static std::map<unsigned, std::weak_ptr<BandPool>> pools;
  std::lock_guard lock(mutex);
  std::weak_ptr<BandPool> &held = pools[threadCount];
  std::shared_ptr<BandPool> pool = held.lock();
  if (!pool) {
    pool = std::make_shared<BandPool>(threadCount);
    held = pool;
  }
  return pool;
}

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

namespace {

// Frames being rendered right now in this process, by any pool: a host that already renders
// several at once (melt with threads=N updates one instance from N threads) gets a share of
// the processors for each, not all of them for every one.
std::atomic<unsigned> framesRendering{0};

} // namespace

void BandPool::run(size_t bandCount, const Participant &participant) {
  const unsigned rendering = framesRendering.fetch_add(1) + 1;
  struct Leave {
    ~Leave() { framesRendering.fetch_sub(1); }
  } leave;
  const size_t share = std::max(1u, threadCount_ / rendering);
  const size_t helperLimit = std::max<size_t>(std::min<size_t>(bandCount, share), 1) - 1;

  Job job{&participant, BandQueue(bandCount), helperLimit, 0, nullptr};
  const bool shared = helperLimit > 0;
  if (shared) {
    size_t helpers = 0;
    {
      std::lock_guard lock(mutex_);
      if (workers_.empty())
        startWorkers();
      jobs_.push_back(&job);
      helpers = std::min<size_t>(helperLimit, workers_.size());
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
        if (!waiting->queue.exhausted() && waiting->helpers < waiting->helperLimit) {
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
