// The server's threads: one for each connection, up to a bound, with no line of connections
// waiting for a thread (in such a line, a slow client holds back every one behind it). Past
// the bound, a connection is handled on the accepting thread, marked as one to refuse at once.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rgbcurves::serve {

class ConnectionThreads : public httplib::TaskQueue {
public:
  explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}
  ~ConnectionThreads() override;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

  // True on the thread that runs a job marked to be refused.
  static bool refusing();

private:
  void work();

  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

} // namespace rgbcurves::serve
