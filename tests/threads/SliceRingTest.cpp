#include "threads/SliceRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "threads/ThreadStart.h"

namespace {

constexpr int kValues = 16;  // results per slice

struct Job {
  int iIndex = -1;
};

// The value the evaluation of slice j writes at q: a slot reused too early would not hold it.
int Expected(int j, int q) { return j * 31 + q; }

// What one Run did, as its steps saw it.
struct Record {
  int nThreads = 0;
  std::vector<int> consumed;     // slice indices, in the order consumed
  bool bResultsRight = true;     // every consumed slot held its own slice's values
  std::vector<int> evaluations;  // per slice, how often it was evaluated
  std::vector<int> finishes;     // per thread, how often fnFinish ran
  bool bFinishAfterLastConsume = true;
  bool bThreadsInRange = true;
  bool bStartedBeforeEvaluating = true;  // every worker ran fnWorkerStart before its first slice
};

// Runs nSlices slices through the ring with up to nWorkers workers; fnHold (may be empty) runs at the start
// of each evaluation with the slice's index and the thread's.
Record RunSlices(SliceRing<Job, int>& ring, int nWorkers, int nSlices,
                 const std::function<void(int j, int iThread)>& fnHold = nullptr) {
  Record r;
  const auto nThreadSlots = static_cast<std::size_t>(nWorkers + 1);
  std::vector<std::atomic<int>> evaluations(static_cast<std::size_t>(nSlices));
  std::vector<std::atomic<int>> finishes(nThreadSlots);
  std::vector<std::atomic<bool>> started(nThreadSlots), evaluatedUnstarted(nThreadSlots);
  std::atomic<int> nConsumed{0};
  std::atomic<bool> bFinishEarly{false}, bOutOfRange{false};
  int nProduced = 0;
  SliceRing<Job, int>::Steps steps;
  steps.fnProduce = [&](Job& job) {
    job.iIndex = nProduced++;
    return nProduced < nSlices;
  };
  steps.fnWorkerStart = [&](int iThread, int nThreads) {
    if (iThread < 0 || iThread >= nThreads - 1) bOutOfRange = true;
    else started[iThread] = true;
  };
  steps.fnEvaluate = [&](const Job& job, int* pResults, int iThread) {
    if (iThread < 0 || iThread > nWorkers) {
      bOutOfRange = true;
      return;
    }
    if (!started[iThread]) evaluatedUnstarted[iThread] = true;
    if (fnHold) fnHold(job.iIndex, iThread);
    ++evaluations[job.iIndex];
    for (int q = 0; q < kValues; ++q) pResults[q] = Expected(job.iIndex, q);
  };
  steps.fnConsume = [&](const Job& job, const int* pResults) {
    r.consumed.push_back(job.iIndex);
    for (int q = 0; q < kValues; ++q)
      if (pResults[q] != Expected(job.iIndex, q)) r.bResultsRight = false;
    ++nConsumed;
  };
  steps.fnFinish = [&](int iThread, int nThreads) {
    if (nConsumed.load() != nSlices) bFinishEarly = true;
    if (iThread < 0 || iThread >= nThreads) bOutOfRange = true;
    else ++finishes[iThread];
  };
  r.nThreads = ring.Run(nWorkers, steps);
  for (std::atomic<int>& n : evaluations) r.evaluations.push_back(n);
  for (int t = 0; t < r.nThreads; ++t) r.finishes.push_back(finishes[t]);
  for (int t = 0; t + 1 < r.nThreads; ++t)  // the calling thread, the last, has no start of its own
    if (evaluatedUnstarted[t]) r.bStartedBeforeEvaluating = false;
  r.bFinishAfterLastConsume = !bFinishEarly;
  r.bThreadsInRange = !bOutOfRange;
  return r;
}

void ExpectComplete(const Record& r, int nSlices) {
  std::vector<int> inOrder(static_cast<std::size_t>(nSlices));
  for (int j = 0; j < nSlices; ++j) inOrder[j] = j;
  EXPECT_EQ(r.consumed, inOrder);
  EXPECT_TRUE(r.bResultsRight);
  EXPECT_EQ(r.evaluations, std::vector<int>(static_cast<std::size_t>(nSlices), 1));
  EXPECT_EQ(r.finishes, std::vector<int>(static_cast<std::size_t>(r.nThreads), 1));
  EXPECT_TRUE(r.bFinishAfterLastConsume);
  EXPECT_TRUE(r.bThreadsInRange);
  EXPECT_TRUE(r.bStartedBeforeEvaluating);
}

// Rings larger and smaller than the thread count, down to one slot, and runs of one slice up to many
// rounds of the ring: every slice once, consumed in order with its own results, every thread finished once.
TEST(SliceRing, EverySliceComesBackOnceInOrder) {
  struct Case {
    int nWorkers, nSlots, nSlices;
  };
  for (const Case c : {Case{0, 2, 50}, Case{1, 4, 1}, Case{3, 8, 1000}, Case{7, 2, 300}, Case{7, 1, 200},
                       Case{14, 32, 2000}, Case{5, 64, 7}}) {
    SCOPED_TRACE(testing::Message() << c.nWorkers << " workers, " << c.nSlots << " slots, " << c.nSlices
                                    << " slices");
    SliceRing<Job, int> ring(c.nSlots, 1, kValues);
    ASSERT_EQ(ring.Slots(), c.nSlots);
    const Record r = RunSlices(ring, c.nWorkers, c.nSlices);
    EXPECT_EQ(r.nThreads, c.nWorkers + 1);
    ExpectComplete(r, c.nSlices);
    // Again on the same ring: nothing of the first run is taken for the second's.
    ExpectComplete(RunSlices(ring, c.nWorkers, c.nSlices), c.nSlices);
  }
}

// While one worker is held on its first slice, the others and the producer go on until the ring is full
// behind it (all slices up to the held one plus the ring's size, the held one aside), and no further.
TEST(SliceRing, AHeldUpWorkerStopsTheOthersOnlyWhenTheRingIsFull) {
  constexpr int kSlots = 8, kSlices = 200, kWorkers = 3;
  SliceRing<Job, int> ring(kSlots, 1, kValues);
  std::atomic<int> nEvaluated{0}, iHeld{-1};
  std::atomic<bool> bFilled{false};
  const Record r = RunSlices(ring, kWorkers, kSlices, [&](int j, int iThread) {
    int iNone = -1;
    if (iThread == kWorkers || !iHeld.compare_exchange_strong(iNone, j)) {  // a worker, not the calling thread
      ++nEvaluated;
      return;
    }
    const int nCanBe = (j + kSlots < kSlices ? j + kSlots : kSlices) - 1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (nEvaluated.load() < nCanBe && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for any slice beyond the ring
    bFilled = nEvaluated.load() == nCanBe;
    ++nEvaluated;
  });
  ASSERT_EQ(r.nThreads, kWorkers + 1);
  EXPECT_GE(iHeld.load(), 0);
  EXPECT_TRUE(bFilled) << "slices evaluated while slice " << iHeld.load() << " was held: " << nEvaluated.load();
  ExpectComplete(r, kSlices);
}

// Threads that cannot be started (none, or fewer than asked): the ones there are do the same work, the
// calling thread alone when there are none.
TEST(SliceRing, ThreadsThatCannotStartAreDoneWithout) {
  struct Case {
    int nStarts, nWorkers, nThreads;
  };
  for (const Case c : {Case{0, 4, 1}, Case{1, 4, 2}, Case{3, 6, 4}}) {
    SCOPED_TRACE(testing::Message() << c.nStarts << " starts for " << c.nWorkers << " workers");
    SliceRing<Job, int> ring(6, 1, kValues);
    const ThreadStartLimit limit(c.nStarts);
    const Record r = RunSlices(ring, c.nWorkers, 500);
    EXPECT_EQ(r.nThreads, c.nThreads);
    ExpectComplete(r, 500);
  }
}

// The workers are kept between runs: once started, later runs need no start (none can be had here) and
// still have them; a run that wants fewer leaves the others out, one that wants more starts the missing.
TEST(SliceRing, WorkersAreKeptBetweenRuns) {
  SliceRing<Job, int> ring(8, 1, kValues);
  ExpectComplete(RunSlices(ring, 3, 100), 100);
  struct Case {
    int nStarts, nWorkers, nThreads;
  };
  for (const Case c : {Case{0, 3, 4}, Case{0, 1, 2}, Case{0, 3, 4}, Case{2, 5, 6}, Case{0, 5, 6}}) {
    SCOPED_TRACE(testing::Message() << c.nStarts << " starts for " << c.nWorkers << " workers");
    const ThreadStartLimit limit(c.nStarts);
    const Record r = RunSlices(ring, c.nWorkers, 300);
    EXPECT_EQ(r.nThreads, c.nThreads);
    ExpectComplete(r, 300);
  }
  // Once a start has failed, the ring asks for no more: the same work with the workers it has.
  {
    const ThreadStartLimit limit(0);
    EXPECT_EQ(RunSlices(ring, 8, 50).nThreads, 6);
  }
  const Record r = RunSlices(ring, 8, 50);
  EXPECT_EQ(r.nThreads, 6);
  ExpectComplete(r, 50);
}

// A slice type that memory runs short for once more than kRoom of them live.
struct ScarceJob : Job {
  static constexpr int kRoom = 20;
  static inline int nLive = 0;
  ScarceJob() {
    if (nLive == kRoom) throw std::bad_alloc();
    ++nLive;
  }
  ScarceJob(const ScarceJob&) : ScarceJob() {}
  ~ScarceJob() { --nLive; }
};

// Short of memory for the slots asked for, a quarter as many and so on down to the least; below that the
// shortage is the caller's. The smaller ring does the same work.
TEST(SliceRing, ShortOfMemoryTheRingShrinksDownToTheLeast) {
  SliceRing<ScarceJob, int> ring(100, 4, kValues);  // 100 and 25 do not fit, 6 does
  EXPECT_EQ(ring.Slots(), 6);
  int nProduced = 0;
  std::vector<int> consumed;
  SliceRing<ScarceJob, int>::Steps steps;
  steps.fnProduce = [&](ScarceJob& job) {
    job.iIndex = nProduced++;
    return nProduced < 300;
  };
  steps.fnEvaluate = [](const ScarceJob& job, int* pResults, int) { *pResults = Expected(job.iIndex, 0); };
  steps.fnConsume = [&](const ScarceJob&, const int* pResults) { consumed.push_back(*pResults); };
  EXPECT_EQ(ring.Run(3, steps), 4);
  ASSERT_EQ(consumed.size(), 300u);
  for (int j = 0; j < 300; ++j) EXPECT_EQ(consumed[j], Expected(j, 0));

  EXPECT_THROW((SliceRing<ScarceJob, int>(100, 21, kValues)), std::bad_alloc);
  EXPECT_EQ(ScarceJob::nLive, 6);  // the failed ring left nothing behind
}

}  // namespace
