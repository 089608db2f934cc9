// A fixed number of threads, started when first needed, running tasks in the order posted.
// Each task is told which of the threads runs it, so that a caller may keep one object per
// thread (an effect instance, a scaler) that no other thread touches.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace common {

class ThreadPool {
public:
  using Task = std::function<void(unsigned thread)>; // thread: 0 to threadCount - 1

  explicit ThreadPool(unsigned threadCount) : threadCount_(threadCount) {}

  // Tasks not yet started are dropped; running ones finish first.
  ~ThreadPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto &thread : threads_)
      thread.join();
  }

  ThreadPool(const ThreadPool &) = delete;
  ThreadPool &operator=(const ThreadPool &) = delete;

  // Starts the threads not running yet and returns how many run: fewer than threadCount when
  // the system refuses one, so that a caller can go on with what it has.
  unsigned start() {
    std::lock_guard lock(mutex_);
    while (threads_.size() < threadCount_) {
      try {
        const auto index = unsigned(threads_.size());
        threads_.emplace_back([this, index] { run(index); });
      } catch (const std::system_error &) {
        break;
      }
    }
    return unsigned(threads_.size());
  }

  // Queues a task for the first free thread; a task posted before start() waits for it.
  void post(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

private:
  void run(unsigned index) {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_)
          return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task(index);
    }
  }

  const unsigned threadCount_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

} // namespace common
