#include "threads/RunInParts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "threads/ThreadStart.h"
#include "threads/WaitableValue.h"

namespace {

// Every part once, with its own bounds, whether its thread started or not (none, some or all starts).
TEST(RunInParts, EveryPartRunsOnceWithItsBoundsWhateverThreadsStart) {
  constexpr int kParts = 7, kItems = 1000;
  for (const int nStarts : {-1, 0, 2}) {
    SCOPED_TRACE(testing::Message() << nStarts << " starts");
    std::vector<std::atomic<int>> runs(kParts), begins(kParts), ends(kParts);
    const auto run = [&] {
      RunInParts(kParts, kItems, [&](int iPart, int i0, int i1) {
        ++runs[iPart];
        begins[iPart] = i0;
        ends[iPart] = i1;
      });
    };
    if (nStarts < 0) {
      run();
    } else {
      const ThreadStartLimit limit(nStarts);
      run();
    }
    for (int iPart = 0; iPart < kParts; ++iPart) {
      EXPECT_EQ(runs[iPart], 1) << iPart;
      EXPECT_EQ(begins[iPart], kItems * iPart / kParts) << iPart;
      EXPECT_EQ(ends[iPart], kItems * (iPart + 1) / kParts) << iPart;
    }
  }
}

TEST(RunInParts, PartsForKeepsPartsLargeEnough) {
  struct Case {
    int nThreads, n, nMin, nParts;
  };
  for (const Case c : {Case{8, 100, 10, 8}, Case{8, 35, 10, 3}, Case{8, 9, 10, 1}, Case{0, 100, 10, 1},
                       Case{4, 0, 1, 1}}) {
    EXPECT_EQ(PartsFor(c.nThreads, c.n, c.nMin), c.nParts) << c.nThreads << " " << c.n << " " << c.nMin;
  }
}

// A waiter that has gone to sleep (past its spins) is woken by the change, and sees the new value.
TEST(WaitableValue, ASleepingWaiterSeesTheChange) {
  WaitableValue value;
  std::atomic<std::uint32_t> uSeen{0};
  std::thread waiter([&] { uSeen = value.WaitWhile(0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(uSeen.load(), 0u);
  value.Store(7);
  waiter.join();
  EXPECT_EQ(uSeen.load(), 7u);
}

}  // namespace
