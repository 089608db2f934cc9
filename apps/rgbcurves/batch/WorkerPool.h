// A fixed set of threads, each owning one worker object (its own effect instance, its own
// scaler), running tasks in the order submitted. Results come back as futures, so a caller
// that waits on them in submission order keeps the input's order whatever finishes first.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "common/ThreadPool.h"

namespace rgbcurves {

template <typename Worker> class WorkerPool {
public:
  // Fewer threads than workers, where the system refuses some, leave the rest of the workers
  // idle; none at all is an error.
  explicit WorkerPool(std::vector<std::unique_ptr<Worker>> workers)
      : workers_(std::move(workers)), threads_(unsigned(workers_.size())) {
    if (!workers_.empty() && threads_.start() == 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "cannot start a worker thread");
  }

  // Tasks not yet started are dropped (their futures report a broken promise); running ones
  // finish first.
  ~WorkerPool() = default;

  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  template <typename Result> std::future<Result> submit(std::function<Result(Worker &)> work) {
    auto task = std::make_shared<std::packaged_task<Result(Worker &)>>(std::move(work));
    auto future = task->get_future();
    // A packaged task: exceptions go to its future.
    threads_.post([this, task](unsigned thread) { (*task)(*workers_[thread]); });
    return future;
  }

private:
  std::vector<std::unique_ptr<Worker>> workers_;
  common::ThreadPool threads_; // declared after the workers: its threads stop before they go
};

} // namespace rgbcurves
