// A small pool of threads that share out the bands of one frame.
//
// The thread that asks for the work takes part in it, so a frame never waits for a free
// worker, and several threads may run frames on one pool at once: the workers help with
// whichever frames are waiting, first come first served, as many on each as its share of
// the threads allows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "common/ThreadPool.h"

namespace frei0r_adapter {

// Hands out the bands of one frame, each exactly once, to whichever thread asks first.
class BandQueue {
public:
  explicit BandQueue(size_t bandCount) : count_(bandCount) {}
  std::optional<size_t> next() {
    const size_t band = next_.fetch_add(1, std::memory_order_relaxed);
    return band < count_ ? std::optional<size_t>(band) : std::nullopt;
  }
  bool exhausted() const { return next_.load(std::memory_order_relaxed) >= count_; }

private:
  const size_t count_;
  std::atomic<size_t> next_{0};
};

class BandPool {
public:
  // threadCount counts the calling thread: a pool of 1 starts no thread. Workers are
  // started at the first frame of more than one band.
  explicit BandPool(unsigned threadCount)
      : threadCount_(threadCount ? threadCount : 1), workers_(threadCount_ - 1) {}
  ~BandPool() = default; // stops and joins the workers; no frame may be running
  BandPool(const BandPool &) = delete;
  BandPool &operator=(const BandPool &) = delete;

  unsigned threadCount() const { return threadCount_; }

  // A participant takes bands from the queue until it is empty. run calls it on this thread
  // and on up to threadCount - 1 workers at once (fewer while other frames are being rendered
  // in the process: threadCount shared among them), and returns when every call has
  // returned. The first exception a call threw is thrown again here, after all have
  // returned.
  using Participant = std::function<void(BandQueue &)>;
  void run(size_t bandCount, const Participant &participant);

private:
  // One frame's bands and its helpers. The workers' tasks hold it, since one may only start
  // after the frame is done: it then finds the job closed and leaves at once.
  struct Job {
    Job(const Participant &work, size_t bandCount) : participant(&work), queue(bandCount) {}
    const Participant *participant; // called only while the job is open
    BandQueue queue;
    std::mutex mutex;
    std::condition_variable helperLeft;
    bool closed = false;      // guarded by mutex
    size_t helpers = 0;       // workers inside the participant; guarded by mutex
    std::exception_ptr error; // the first failure; guarded by mutex
  };

  static void help(Job &job);
  static void participate(Job &job) noexcept;

  const unsigned threadCount_;
  common::ThreadPool workers_;
};

// The process's pool of threadCount threads, shared by every instance that asks for that
// count (hosts chain dozens of instances; each with a pool of its own would start dozens of
// threads per processor). It lives while an instance holds it.
std::shared_ptr<BandPool> sharedBandPool(unsigned threadCount);

} // namespace frei0r_adapter
