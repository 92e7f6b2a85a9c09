#include "threads/PartsPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "threads/ThreadStart.h"

// Round after round of changing sizes, every part runs once with RunInParts's bounds, on the thread it
// belongs to: its worker while workers start (none, some or all), else the calling thread. A failed start
// is not asked for again.
TEST(PartsPool, EveryPartOnceWithItsBoundsRoundAfterRound) {
  struct Round {
    int nParts, n;
  };
  const Round rounds[] = {{7, 1000}, {3, 10}, {1, 5}, {12, 999}, {7, 7}, {2, 0}};
  for (const int nStarts : {-1, 0, 2}) {
    SCOPED_TRACE(testing::Message() << nStarts << " starts");
    std::unique_ptr<ThreadStartLimit> pLimit = nStarts < 0 ? nullptr : std::make_unique<ThreadStartLimit>(nStarts);
    PartsPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> workerOf(12);
    for (const Round& r : rounds) {
      SCOPED_TRACE(testing::Message() << r.nParts << " parts of " << r.n);
      std::vector<std::atomic<int>> runs(r.nParts), begins(r.nParts), ends(r.nParts);
      std::vector<std::thread::id> on(r.nParts);
      pool.Run(r.nParts, r.n, [&](int iPart, int i0, int i1) {
        ++runs[iPart];
        begins[iPart] = i0;
        ends[iPart] = i1;
        on[iPart] = std::this_thread::get_id();
      });
      for (int iPart = 0; iPart < r.nParts; ++iPart) {
        EXPECT_EQ(runs[iPart], 1) << iPart;
        EXPECT_EQ(begins[iPart], static_cast<int>(static_cast<long long>(r.n) * iPart / r.nParts)) << iPart;
        EXPECT_EQ(ends[iPart], static_cast<int>(static_cast<long long>(r.n) * (iPart + 1) / r.nParts)) << iPart;
        const bool bOwnWorker = iPart > 0 && (nStarts < 0 || iPart <= nStarts);
        EXPECT_EQ(on[iPart] == caller, !bOwnWorker) << iPart;
        if (!bOwnWorker) continue;
        if (workerOf[iPart] == std::thread::id()) workerOf[iPart] = on[iPart];
        EXPECT_EQ(on[iPart], workerOf[iPart]) << iPart << ": a worker kept from round to round";
      }
    }
  }
}
