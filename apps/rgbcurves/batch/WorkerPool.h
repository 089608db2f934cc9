// A fixed set of threads, each owning one worker object (its own effect instance, its own
// scaler), running tasks in the order submitted. Results come back as futures, so a caller
// that waits on them in submission order keeps the input's order whatever finishes first.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rgbcurves {

template <typename Worker> class WorkerPool {
public:
  explicit WorkerPool(std::vector<std::unique_ptr<Worker>> workers) : workers_(std::move(workers)) {
    for (auto &worker : workers_)
      threads_.emplace_back([this, w = worker.get()] { run(*w); });
  }

  // Tasks not yet started are dropped; running ones finish first.
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto &thread : threads_)
      thread.join();
  }

  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  template <typename Result> std::future<Result> submit(std::function<Result(Worker &)> work) {
    auto task = std::make_shared<std::packaged_task<Result(Worker &)>>(std::move(work));
    auto future = task->get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back([task](Worker &worker) { (*task)(worker); });
    }
    ready_.notify_one();
    return future;
  }

private:
  void run(Worker &worker) {
    for (;;) {
      std::function<void(Worker &)> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_)
          return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task(worker); // a packaged task: exceptions go to its future
    }
  }

  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void(Worker &)>> tasks_;
  bool stopping_ = false;
};

} // namespace rgbcurves
