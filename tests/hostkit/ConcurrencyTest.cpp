// Instances on one library, driven from several threads at once: each sees only its own
// callbacks and renders with its own values.
#include <gtest/gtest.h>

#include <thread>

#include "FakeEffectPaths.h"

namespace hostkit {
namespace {

// Each worker thread fills its own result, and the test reads it only after joining, so no lock is
// needed.
struct WorkerResult {
  // Counts frames, not bytes: the comparison stops at a frame's first wrong byte.
  int wrongFrames = 0;
  int lookups = 0;
  int handles = 0;
  int otherCodes = 0;
  std::string lookupText;
  // Stays -1 if the worker gives up early, which no real count can equal.
  int openHandles = -1;
};

// Starts, defines, then renders frames with a percent of its own, checking every byte.
void renderFrames(const std::shared_ptr<EffectLibrary> &library, double percent, int frames,
                  WorkerResult &result) {
  Host host(library);
  if (host.startUp() != 0 || host.defineParameters() != 0) {
    result.otherCodes++;
    return;
  }
  // Index 3 is the split view percent, the value that differs from thread to thread.
  host.setValue(3, percent);
  // Defining parameters looks up strings and start-up allocates a handle. Without this clear the
  // counts below would exceed one per frame.
  host.clearCalls();
  // Percent plus the default view mode 1 plus 10 x the default invert 1: a percent of 30 gives 41.
  const int offset = int(percent) + 1 + 10;
  std::vector<uint8_t> in(64 * 8 * 4), out(in.size());
  for (int frame = 0; frame < frames; ++frame) {
    for (size_t i = 0; i < in.size(); ++i) {
      // The pattern moves by one each frame, so output left over from the previous frame cannot
      // pass for the new one.
      in[i] = uint8_t(frame + i);
    }
    Frame input{in.data(), 64 * 4, 64, 8, kPixelFormatBGRA_8};
    Frame output{out.data(), 64 * 4, 64, 8, kPixelFormatBGRA_8};
    if (host.render(input, output) != 0) {
      result.otherCodes++;
    }
    for (size_t i = 0; i < out.size(); ++i) {
      // The sum wraps as it does in the effect: 250 + 41 = 291 is stored as 35.
      if (out[i] != uint8_t(in[i] + offset)) {
        result.wrongFrames++;
        break;
      }
    }
  }
  for (const HostCall &call : host.calls()) {
    if (call.name == "LookupString") {
      result.lookups++;
      result.lookupText = call.text;
    } else if (call.name == "AllocateHandle") {
      result.handles++;
    }
  }
  result.openHandles = host.openHandleCount();
}

TEST(Concurrency, InstancesRenderFromSeveralThreadsAtOnce) {
  auto library = testing::fakeLibrary();
  constexpr int kThreads = 4;
  constexpr int kFrames = 200;
  // Sized before the threads start, so the references handed to them stay valid.
  std::vector<WorkerResult> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The percents are 10, 30, 50 and 70, so a value taken from another instance would show in the
    // bytes. std::ref is needed because std::thread copies its arguments.
    threads.emplace_back(renderFrames, library, 10.0 + 20 * t, kFrames, std::ref(results[t]));
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(results[t].otherCodes, 0);
    EXPECT_EQ(results[t].wrongFrames, 0);
    // One lookup and one scratch handle per frame, all on this instance.
    EXPECT_EQ(results[t].lookups, kFrames);
    EXPECT_EQ(results[t].handles, kFrames);
    EXPECT_EQ(results[t].lookupText, "Show Split View");
    // The handle still open is the global data; each scratch handle was disposed of within its
    // frame.
    EXPECT_EQ(results[t].openHandles, 1);
  }
}

TEST(Concurrency, InstancesKeepTheirOwnStringTablesAndHandles) {
  auto library = testing::fakeLibrary();
  Host first(library), second(library);
  ASSERT_EQ(first.startUp(), 0);
  ASSERT_EQ(second.startUp(), 0);
  EXPECT_NE(first.input().globalData, second.input().globalData);
  // Both the handles and the blocks they point to must differ.
  EXPECT_NE(*first.input().globalData, *second.input().globalData);
  // Only the first instance is shut down, so the second's table has to survive the release.
  ASSERT_EQ(first.shutDown(), 0);
  EXPECT_EQ(first.openStringTableCount(), 0);
  EXPECT_EQ(second.openStringTableCount(), 1);
  ASSERT_EQ(second.defineParameters(), 0);
  EXPECT_EQ(second.parameter(1).name, "Output"); // its table still answers
}

} // namespace
} // namespace hostkit
