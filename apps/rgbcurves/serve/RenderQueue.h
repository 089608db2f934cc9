// The line for the editor's heavy work (renders, scaled files, a video's frames), done one at
// a time. A preview waits behind at most one other: a newer preview takes the place of one
// still waiting, which is answered as superseded. Other work waits in a short line and is
// refused as busy beyond it. The page's light requests never enter this line.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace rgbcurves::serve {

struct Superseded : std::runtime_error {
  Superseded() : std::runtime_error("superseded: a newer preview was asked for") {}
};

struct Busy : std::runtime_error {
  Busy() : std::runtime_error("busy: too much work is waiting; try again") {}
};

class RenderQueue {
public:
  enum class Kind { preview, other };

  explicit RenderQueue(std::size_t otherWaiting = 4) : otherLimit_(otherWaiting) {}

  class Turn {
  public:
    explicit Turn(RenderQueue &queue) : queue_(&queue) {}
    Turn(Turn &&other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    Turn &operator=(Turn &&) = delete;
    ~Turn() {
      if (queue_)
        queue_->leave();
    }

  private:
    RenderQueue *queue_;
  };

  // Waits for the work's turn; throws Superseded or Busy.
  Turn enter(Kind kind);

private:
  void leave();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool working_ = false;
  std::uint64_t newestPreview_ = 0;
  std::size_t otherWaiting_ = 0;
  std::size_t otherLimit_;
};

} // namespace rgbcurves::serve
