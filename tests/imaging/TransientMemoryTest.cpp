// Transient blocks: alignment, sizes from none to absurd, the failure hook, releases that
// must be ignored, released blocks handed out again within bounds; from several threads at
// once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "imaging/ImageConversion.h"

namespace {

// Exercises the transient block calls of the library's C interface through one fixture. Each test
// takes blocks as address, handle and cookie, and gives them back by handle and cookie. The count
// of held blocks is shared by the whole process, so tests compare it with the value noted at their
// start, and threads are joined before results are read. Released blocks may stay kept for reuse,
// a separate count that the later tests probe.
struct Block {
  void *address = nullptr;
  void *handle = nullptr;
  void *cookie = nullptr;
};

// Passes the size twice because the call refuses a request whose two sizes differ. After a refusal
// the block holds nulls.
Block allocate(std::size_t bytes) {
  Block b;
  b.address = IR_AllocateTransientMemoryBlock(bytes, &b.handle, &b.cookie, bytes);
  return b;
}

class TransientMemory : public ::testing::Test {
protected:
  void SetUp() override { heldBefore_ = IR_TestTransientBlocksHeld(); }
  void TearDown() override {
    // Disarms the failure hook first, so that a countdown left over from one test cannot fail an
    // allocation in the next.
    IR_TestFailTransientAllocation(0);
    EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_) << "a block was leaked";
  }
  int32_t heldBefore_ = 0;
};

TEST_F(TransientMemory, BlocksOfUsableSizesAreAlignedWritableAndCounted) {
  // The small sizes straddle the 16-byte alignment; 0x40001 is one byte over 256 KiB.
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
  // Sizes near the top would wrap if padding were added: kMax - 15 plus 16 is 0. The size 1 << 48
  // wraps nothing but is still far too large to serve.
  for (std::size_t bytes :
       {std::size_t{0}, kMax, kMax - 15, kMax / 2, std::size_t{1} << 62, std::size_t{1} << 48}) {
    Block b = allocate(bytes);
    EXPECT_EQ(b.address, nullptr) << bytes;
    EXPECT_EQ(b.handle, nullptr) << bytes;
    EXPECT_EQ(b.cookie, nullptr) << bytes;
    // Releasing the nulls of a refused request must change nothing; the held count at the end
    // checks it.
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
  }
  // Both start non-null, so finding null afterwards proves that the refused call cleared them.
  void *handle = reinterpret_cast<void *>(1), *cookie = reinterpret_cast<void *>(1);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, &handle, &cookie, 65), nullptr);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(cookie, nullptr);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, nullptr, &cookie, 64), nullptr);
  EXPECT_EQ(IR_AllocateTransientMemoryBlock(64, &handle, nullptr, 64), nullptr);
  EXPECT_EQ(IR_TestTransientBlocksHeld(), heldBefore_);
}

TEST_F(TransientMemory, TheKthNextAllocationFails) {
  // The countdown fires once: requests one and two succeed, the third fails and the fourth
  // succeeds again.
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
  // Two requests are needed here: had the countdown of 2 survived, the second would fail.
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
  // Half of the 8 * 500 = 4000 requests, so the failure falls on the 2000th, amid the run, in
  // whichever thread makes it.
  IR_TestFailTransientAllocation(kThreads * kRounds / 2);
  // One counter per thread, each written by its own thread only, so no lock is needed; they are
  // summed after the joins.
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

// A released block comes back for the next request it fits without wasting more than half
// of it; kept, it is still refused a second release.
TEST_F(TransientMemory, ReleasedBlocksAreHandedOutAgainForRequestsOfAboutTheirSize) {
  constexpr std::size_t kBytes = std::size_t{3} << 20;
  struct Case {
    std::size_t bytes;
    bool reused;
  };
  // Half of 3 MiB wastes exactly half the kept block, which is still allowed; 16 bytes less wastes
  // too much, and 16 bytes more does not fit.
  for (const Case c : {Case{kBytes, true}, Case{kBytes - 100, true}, Case{kBytes / 2, true},
                       Case{kBytes / 2 - 16, false}, Case{kBytes + 16, false}}) {
    Block first = allocate(kBytes);
    ASSERT_NE(first.address, nullptr);
    IR_FreeTransientMemoryBlock(first.handle, first.cookie);
    IR_FreeTransientMemoryBlock(first.handle, first.cookie); // ignored: kept, not held
    Block b = allocate(c.bytes);
    ASSERT_NE(b.address, nullptr) << c.bytes;
    EXPECT_EQ(b.address == first.address, c.reused) << c.bytes;
    std::memset(b.address, 0x33, c.bytes); // the whole request is usable
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
    if (!c.reused) { // the first block stays kept: take it back out for the next case
      // In the last case the released block of kBytes + 16 would also fit this request, yet the
      // first block is the one expected.
      Block again = allocate(kBytes);
      EXPECT_EQ(again.address, first.address);
      IR_FreeTransientMemoryBlock(again.handle, again.cookie);
    }
  }
}

// What is kept is bounded in count and in bytes.
TEST_F(TransientMemory, KeptBlocksAreBoundedInCountAndBytes) {
  // All 100 are held together before any is released. Allocating and releasing in turn could reuse
  // a single block and never reach the limit of 64.
  std::vector<Block> blocks(100);
  for (Block &b : blocks)
    b = allocate(4096);
  for (Block &b : blocks)
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
  EXPECT_EQ(IR_TestTransientBlocksKept(nullptr), 64);

  blocks.resize(4);
  for (Block &b : blocks) {
    // Four blocks of 100 MiB come to 400 MiB, so at most two fit within the 256 MiB bound.
    b = allocate(std::size_t{100} << 20);
    ASSERT_NE(b.address, nullptr);
  }
  for (Block &b : blocks)
    IR_FreeTransientMemoryBlock(b.handle, b.cookie);
  std::size_t bytes = 0;
  EXPECT_EQ(IR_TestTransientBlocksKept(&bytes), 64);
  EXPECT_LE(bytes, std::size_t{256} << 20);
  // 64 blocks of 4096 bytes total just 256 KiB, so reaching 100 MiB with the count still at 64
  // means that a large block took a small one's place.
  EXPECT_GE(bytes, std::size_t{100} << 20) << "a large block fits";

  Block huge = allocate(std::size_t{300} << 20); // above the whole bound: never kept
  ASSERT_NE(huge.address, nullptr);
  IR_FreeTransientMemoryBlock(huge.handle, huge.cookie);
  std::size_t after = 0;
  EXPECT_EQ(IR_TestTransientBlocksKept(&after), 64);
  // An unchanged total shows that turning the huge block away did not push out kept ones to make
  // room.
  EXPECT_EQ(after, bytes);
}

// Threads taking and giving back blocks of a few shared sizes: no two hold one block at once.
TEST_F(TransientMemory, ThreadsNeverShareAKeptBlock) {
  constexpr int kThreads = 8, kRounds = 300;
  std::vector<int> overwritten(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &overwritten] {
      for (int i = 0; i < kRounds; ++i) {
        // Cycles through 256 KiB, 512 KiB and 1 MiB, so that threads compete for the same kept
        // blocks.
        const std::size_t bytes = std::size_t{0x40000} << (i % 3);
        Block b = allocate(bytes);
        if (b.address == nullptr)
          continue;
        auto *words = static_cast<uint32_t *>(b.address);
        // Unique to thread and round, since i stays below kRounds: thread 2 in round 5 writes 605,
        // and thread 3 starts at 900.
        const uint32_t mark = uint32_t(t * kRounds + i);
        // Marks both ends, so that an overlap at either one shows; for 256 KiB the last word is
        // number 65535.
        words[0] = words[bytes / 4 - 1] = mark;
        // Gives other threads a chance to run between the writes and the check, when a block
        // handed out twice would be overwritten.
        std::this_thread::yield();
        overwritten[t] += words[0] != mark || words[bytes / 4 - 1] != mark;
        IR_FreeTransientMemoryBlock(b.handle, b.cookie);
      }
    });
  for (std::thread &t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(overwritten[t], 0) << "thread " << t;
}

} // namespace
