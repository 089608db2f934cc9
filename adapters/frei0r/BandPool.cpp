#include "adapters/frei0r/BandPool.h"

#include <algorithm>
#include <map>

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

void BandPool::participate(Job &job) noexcept {
  try {
    (*job.participant)(job.queue);
  } catch (...) {
    std::lock_guard lock(job.mutex);
    if (!job.error)
      job.error = std::current_exception();
  }
}

void BandPool::help(Job &job) {
  {
    std::lock_guard lock(job.mutex);
    if (job.closed || job.queue.exhausted())
      return;
    ++job.helpers;
  }
  participate(job);
  std::lock_guard lock(job.mutex);
  if (--job.helpers == 0)
    job.helperLeft.notify_all();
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

  const auto job = std::make_shared<Job>(participant, bandCount);
  const size_t helpers = helperLimit > 0 ? std::min<size_t>(helperLimit, workers_.start()) : 0;
  for (size_t i = 0; i < helpers; ++i)
    workers_.post([job](unsigned) { help(*job); });
  participate(*job);
  if (helpers > 0) {
    // Every band is handed out once this thread's participant returns; closing the job under
    // its lock keeps any worker from joining it after the helpers are counted out.
    std::unique_lock lock(job->mutex);
    job->closed = true;
    job->helperLeft.wait(lock, [&] { return job->helpers == 0; });
  }
  if (job->error)
    std::rethrow_exception(job->error);
}

} // namespace frei0r_adapter
