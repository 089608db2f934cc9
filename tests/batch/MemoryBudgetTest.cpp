// The memory a batch's jobs share: a share waits while it would pass the budget, one larger
// than the budget runs alone, and sizes are read as the option documents them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "apps/rgbcurves/batch/MemoryBudget.h"

namespace {

using rgbcurves::MemoryBudget;

// True when take(bytes) on another thread is still waiting a while later; the share, once
// granted, is given back at once.
class Taker {
public:
  Taker(MemoryBudget &budget, uint64_t bytes)
      : thread_([&budget, bytes, this] {
          const auto share = budget.take(bytes);
          granted_ = true;
        }) {}
  bool waiting() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !granted_;
  }
  void join() { thread_.join(); }
  bool granted() const { return granted_; }

private:
  std::atomic<bool> granted_{false};
  std::thread thread_;
};

TEST(MemoryBudget, ASharePassingTheBudgetWaitsForOthersToEnd) {
  MemoryBudget budget(100);
  {
    auto first = budget.take(60);
    auto second = budget.take(40); // fits beside it: not waiting
    Taker third(budget, 1);
    EXPECT_TRUE(third.waiting());
    second = MemoryBudget::Share();
    third.join();
    EXPECT_TRUE(third.granted());
  }
  // Larger than the whole budget: waits for the others, then runs alone.
  auto small = budget.take(10);
  Taker large(budget, 1000);
  EXPECT_TRUE(large.waiting());
  small = MemoryBudget::Share();
  large.join();
  EXPECT_TRUE(large.granted());
  auto alone = budget.take(1000);
  Taker next(budget, 10);
  EXPECT_TRUE(next.waiting());
  alone = MemoryBudget::Share();
  next.join();
}

TEST(MemoryBudget, SizesAreBytesOrPowersOf1024) {
  const struct {
    const char *text;
    uint64_t bytes;
  } good[] = {{"1073741824", 1073741824}, {"512M", 512ull << 20}, {"8G", 8ull << 30},
              {"8g", 8ull << 30},         {"8GiB", 8ull << 30},   {"8GB", 8ull << 30},
              {"64K", 64ull << 10},       {"2T", 2ull << 40},     {"100B", 100}};
  for (const auto &c : good)
    EXPECT_EQ(rgbcurves::parseByteSize(c.text, "--memory"), c.bytes) << c.text;
  for (const char *bad : {"", "0", "-1", "1.5G", "8X", "G", "8 G", "99999999999T"})
    EXPECT_THROW(rgbcurves::parseByteSize(bad, "--memory"), std::runtime_error) << bad;
  EXPECT_GT(rgbcurves::defaultMemoryBudget(), 0u);
}

} // namespace
