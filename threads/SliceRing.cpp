#include "threads/SliceRing.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "threads/ThreadStart.h"

namespace {

// Set in every slot's published value once the last slice is produced: it tells a worker whose slice
// will never come that the evaluation is over.
constexpr std::uint32_t kLast = 0x80000000u;

std::uint32_t Tag(int j) { return static_cast<std::uint32_t>(j) + 1; }

}  // namespace

SliceRingSlots::SliceRingSlots(int nSlots)
    : m_nSlots(nSlots < 1 ? 1 : nSlots),
      m_pPublished(new WaitableValue[m_nSlots]),
      m_pEvaluated(new WaitableValue[m_nSlots]) {}

int SliceRingSlots::Run(int nWorkers, const Steps& steps) {
  const int nSlots = m_nSlots;
  WaitableValue* const published = m_pPublished.get();
  WaitableValue* const evaluated = m_pEvaluated.get();
  for (int k = 0; k < nSlots; ++k) {
    published[k].Store(0);
    evaluated[k].Store(0);
  }
  std::atomic<int> nClaimed{0};  // slices taken for evaluation
  WaitableValue threadCount;     // nThreads, once every thread that could be started is
  WaitableValue allConsumed;

  const auto evaluate = [&](int j, int iThread) {
    steps.fnEvaluate(j % nSlots, iThread);
    evaluated[j % nSlots].Store(Tag(j));
  };
  const auto work = [&](int w) {
    const int nThreads = static_cast<int>(threadCount.WaitWhile(0));
    if (steps.fnWorkerStart) steps.fnWorkerStart(w, nThreads);
    for (;;) {
      const int j = nClaimed.fetch_add(1, std::memory_order_relaxed);
      WaitableValue& slot = published[j % nSlots];
      std::uint32_t u = slot.Load();
      while ((u & ~kLast) != Tag(j) && !(u & kLast)) u = slot.WaitWhile(u);
      if ((u & ~kLast) != Tag(j)) break;  // no such slice: the evaluation is over
      evaluate(j, w);
    }
    if (steps.fnFinish) {
      allConsumed.WaitWhile(0);
      steps.fnFinish(w, nThreads);
    }
  };

  std::vector<std::thread> workers;
  try {
    workers.reserve(static_cast<std::size_t>(nWorkers > 0 ? nWorkers : 0));
    for (int w = 0; w < nWorkers; ++w) workers.push_back(StartThread([&work, w] { work(w); }));
  } catch (const std::system_error&) {  // no more threads to be had: the result is the same with fewer
  } catch (const std::bad_alloc&) {     // nor memory for one more: the workers started must still be joined
  }
  const int nStarted = static_cast<int>(workers.size());
  const int iSelf = nStarted;
  threadCount.Store(static_cast<std::uint32_t>(nStarted + 1));

  int nProduced = 0, nConsumed = 0;
  bool bMore = true;  // whether another slice follows
  while (bMore || nConsumed < nProduced) {
    bool bProgress = false;
    // Consume the evaluated slices in order; each frees its slot.
    while (nConsumed < nProduced && evaluated[nConsumed % nSlots].Load() == Tag(nConsumed)) {
      steps.fnConsume(nConsumed % nSlots);
      ++nConsumed;
      bProgress = true;
    }
    // Produce into the free slots.
    while (bMore && nProduced < nConsumed + nSlots) {
      bMore = steps.fnProduce(nProduced % nSlots);
      published[nProduced % nSlots].Store(Tag(nProduced));
      ++nProduced;
      if (!bMore) {
        for (int k = 0; k < nSlots; ++k) published[k].Store(published[k].Load() | kLast);
      }
      bProgress = true;
      // Back to consuming as soon as the next slice is ready, so that slots come free in time.
      if (evaluated[nConsumed % nSlots].Load() == Tag(nConsumed)) break;
    }
    if (bProgress || nConsumed == nProduced) continue;
    // Nothing to produce or consume: evaluate a slice no worker has taken when the workers fall behind, or
    // wait for the next one to consume.
    int j = nClaimed.load(std::memory_order_relaxed);
    if (nProduced - j > nStarted && nClaimed.compare_exchange_strong(j, j + 1, std::memory_order_relaxed)) {
      evaluate(j, iSelf);
      continue;
    }
    WaitableValue& next = evaluated[nConsumed % nSlots];
    for (std::uint32_t u = next.Load(); u != Tag(nConsumed); u = next.WaitWhile(u)) {
    }
  }
  allConsumed.Store(1);
  if (steps.fnFinish) steps.fnFinish(iSelf, nStarted + 1);
  for (std::thread& worker : workers) worker.join();
  return nStarted + 1;
}
