// Transient blocks: alignment, sizes from none to absurd, the failure hook, and releases that
// must be ignored; from several threads at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "imaging/ImageConversion.h"

namespace {

struct Block {
  void *address = nullptr;
  void *handle = nullptr;
  void *cookie = nullptr;
};

Block allocate(std::size_t bytes) {
  Block b;
  b.address = IR_AllocateTransientMemoryBlock(bytes, &b.handle, &b.cookie, bytes);
  return b;
}

class TransientMemory : public ::testing::Test {
protected:
  void SetUp() override { heldBefore_ = IR_TestTransientBlocksHeld(); }
  void TearDown() override {
    IR_TestFailTransientAllocation(0);
    EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_) << "a block was leaked";
  }
  int32_t heldBefore_ = 0;
};

TEST_F(TransientMemory, BlocksOfUsableSizesAreAlignedWritableAndCounted) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                            std::size_t{4096}, std::size_t{0x40001}, std::size_t{64} << 20}) {
    Block b = allocate(bytes);
    ASSERT_NE(b.address, nullptr) << bytes;
    EXPECT_NE(b.handle, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.address) % 16, 0u) << bytes;
    std::memset(b.address, 0x5A, bytes);
    EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_ + 1);
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
    EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_);
  }
}

TEST_F(TransientMemory, NoneEmptyAbsurdOrInconsistentRequestsGiveNullWithoutAborting) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  for (std::size_t bytes :
       {std::size_t{0}, kMax, kMax - 15, kMax / 2, std::size_t{1} << 62, std::size_t{1} << 48}) {
    Block b = allocate(bytes);
    EXPECT_EQ(b.address, nullptr) << bytes;
    EXPECT_EQ(b.handle, nullptr) << bytes;
    EXPECT_EQ(b.cookie, nullptr) << bytes;
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
  }
  void *handle = reinterpret_cast<void *>(1), *cookie = reinterpret_cast<void *>(1);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, &handle, &cookie, 65), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(cookie, nullptr);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, nullptr, &cookie, 64), nullptr);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, &handle, nullptr, 64), nullptr);
  EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_);
}

TEST_F(TransientMemory, TheKthNextAllocationFails) {
  IR_TestFailTransientAllocation(3);
  Block first = allocate(32), second = allocate(32), third = allocate(32), fourth = allocate(32);
  EXPECT_NE(first.address, nullptr);
  EXPECT_NE(second.address, nullptr);
  EXPECT_EQ(third.address, nullptr);
  EXPECT_EQ(third.handle, nullptr);
  EXPECT_NE(fourth.address, nullptr);
  for (Block *b : {&first, &second, &third, &fourth})
    IR_FreeTransientMemoryBlock(b->handle, b->cookie);

  IR_TestFailTransientAllocation(2);
  IR_TestFailTransientAllocation(0); // cancelled
  Block a = allocate(32), b = allocate(32);
  EXPECT_NE(a.address, nullptr);
  EXPECT_NE(b.address, nullptr);
  IR_FreeTransientMemoryBlock(a.handle, a.cookie);
  IR_FreeTransientMemoryBlock(b.handle, b.cookie);
}

TEST_F(TransientMemory, ReleasesOfWhatWasNotGivenAreIgnored) {
  Block b = allocate(128);
  ASSERT_NE(b.address, nullptr);
  int stranger = 0;
  IR_FreeTransientMemoryBlock(nullptr, b.cookie);
  IR_FreeTransientMemoryBlock(&stranger, b.cookie);
  IR_FreeTransientMemoryBlock(b.handle, &stranger); // wrong cookie
  EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_ + 1);
  std::memset(b.address, 1, 128); // still ours
  IR_FreeTransientMemoryBlock(b.handle, b.cookie);
  IR_FreeTransientMemoryBlock(b.handle, b.cookie); // twice
  EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_);
}

TEST_F(TransientMemory, ThreadsAllocateAndReleaseTogether) {
  constexpr int kThreads = 8, kRounds = 500;
  IR_TestFailTransientAllocation(kThreads * kRounds / 2);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        Block b = allocate(std::size_t(16 + 16 * i));
        if (b.address == nullptr) {
          ++failures[t];
          continue;
        }
        static_cast<unsigned char *>(b.address)[0] = uint8_t(t);
        IR_FreeTransientMemoryBlock(b.handle, b.cookie);
      }
    });
  for (std::thread &t : threads)
    t.join();
  int total = 0;
  for (int f : failures)
    total += f;
  EXPECT_EQ(total, 1) << "exactly the one allocation asked for fails";
}

} // namespace
