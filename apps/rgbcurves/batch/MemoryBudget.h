// Memory shared out among the jobs of a batch: each job takes a share of its estimated peak
// before it allocates any pixels and gives it back when it ends; a job waits while the shares
// held and its own would pass the budget. A job larger than the whole budget waits until no
// other is running and then runs alone, so that a batch never stops for good.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace rgbcurves {

class MemoryBudget {
public:
  explicit MemoryBudget(uint64_t bytes) : bytes_(bytes) {}
  MemoryBudget(const MemoryBudget &) = delete;
  MemoryBudget &operator=(const MemoryBudget &) = delete;

  class Share {
  public:
    Share() = default;
    Share(Share &&other) noexcept;
    Share &operator=(Share &&other) noexcept;
    ~Share();
    uint64_t bytes() const { return bytes_; }

  private:
    friend class MemoryBudget;
    Share(MemoryBudget *budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget *budget_ = nullptr;
    uint64_t bytes_ = 0;
  };

  // Waits as described above, then holds bytes until the share is destroyed.
  Share take(uint64_t bytes);
  uint64_t bytes() const { return bytes_; }

private:
  void giveBack(uint64_t bytes);

  const uint64_t bytes_;
  std::mutex mutex_;
  std::condition_variable freed_;
  uint64_t held_ = 0;
  int shares_ = 0;
};

// Three quarters of the memory this process may use: the machine's, or its control group's
// limit where that is lower. The rest is for the program itself and the system.
uint64_t defaultMemoryBudget();

// Bytes from "1073741824", "512M", "8G" (K, M, G and T count in 1024s; KiB, MiB... and a
// final B are taken too); throws naming option on anything else.
uint64_t parseByteSize(const std::string &text, const std::string &option);

} // namespace rgbcurves
