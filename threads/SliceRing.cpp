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

SliceRingSlots::~SliceRingSlots() {
  m_bStop = true;
  m_Round.Store(++m_uRound);
  for (std::thread& worker : m_Workers) worker.join();
}

void SliceRingSlots::Evaluate(int j, int iThread) {
  m_pSteps->fnEvaluate(j % m_nSlots, iThread);
  m_pEvaluated[j % m_nSlots].Store(Tag(j));
}

// A kept worker: each round it takes part in, then an answer, then asleep until the next.
void SliceRingSlots::Park(int iWorker, std::uint32_t uSeen) {
  for (;;) {
    std::uint32_t u = m_Round.Load();
    while (u == uSeen) u = m_Round.WaitWhile(u);
    uSeen = u;
    if (m_bStop) return;
    if (iWorker < m_nActive) Work(iWorker);
    m_Answered.Add(1);
  }
}

// Worker iWorker's part of a round: slices as they come, until the last is taken.
void SliceRingSlots::Work(int iWorker) {
  const Steps& steps = *m_pSteps;
  const int nThreads = m_nActive + 1;
  if (steps.fnWorkerStart) steps.fnWorkerStart(iWorker, nThreads);
  for (;;) {
    const int j = m_nClaimed.fetch_add(1, std::memory_order_relaxed);
    WaitableValue& slot = m_pPublished[j % m_nSlots];
    std::uint32_t u = slot.Load();
    while ((u & ~kLast) != Tag(j) && !(u & kLast)) u = slot.WaitWhile(u);
    if ((u & ~kLast) != Tag(j)) break;  // no such slice: the evaluation is over
    Evaluate(j, iWorker);
  }
  if (steps.fnFinish) {
    m_AllConsumed.WaitWhile(0);
    steps.fnFinish(iWorker, nThreads);
  }
}

int SliceRingSlots::Run(int nWorkers, const Steps& steps) {
  const int nSlots = m_nSlots;
  WaitableValue* const published = m_pPublished.get();
  WaitableValue* const evaluated = m_pEvaluated.get();
  // The kept workers are asleep, done with the last round: what they read is set before they wake.
  for (int k = 0; k < nSlots; ++k) {
    published[k].Store(0);
    evaluated[k].Store(0);
  }
  m_nClaimed.store(0, std::memory_order_relaxed);
  m_AllConsumed.Store(0);
  m_Answered.Store(0);
  try {
    while (!m_bNoMoreStarts && static_cast<int>(m_Workers.size()) < nWorkers) {
      const int iWorker = static_cast<int>(m_Workers.size());
      const std::uint32_t uSeen = m_uRound;
      m_Workers.reserve(m_Workers.size() + 1);
      m_Workers.push_back(StartThread([this, iWorker, uSeen] { Park(iWorker, uSeen); }));
    }
  } catch (const std::system_error&) {  // no more threads to be had: the result is the same with fewer
    m_bNoMoreStarts = true;
  } catch (const std::bad_alloc&) {  // nor memory for one more
    m_bNoMoreStarts = true;
  }
  const int nKept = static_cast<int>(m_Workers.size());
  const int nStarted = nWorkers < nKept ? (nWorkers > 0 ? nWorkers : 0) : nKept;
  const int iSelf = nStarted;
  m_pSteps = &steps;
  m_nActive = nStarted;
  if (nKept > 0) m_Round.Store(++m_uRound);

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
    int j = m_nClaimed.load(std::memory_order_relaxed);
    if (nProduced - j > nStarted && m_nClaimed.compare_exchange_strong(j, j + 1, std::memory_order_relaxed)) {
      Evaluate(j, iSelf);
      continue;
    }
    WaitableValue& next = evaluated[nConsumed % nSlots];
    for (std::uint32_t u = next.Load(); u != Tag(nConsumed); u = next.WaitWhile(u)) {
    }
  }
  m_AllConsumed.Store(1);
  if (steps.fnFinish) steps.fnFinish(iSelf, nStarted + 1);
  // Every kept worker done with the round (those without a part in it answer at once).
  for (std::uint32_t u = m_Answered.Load(); u != static_cast<std::uint32_t>(nKept); u = m_Answered.WaitWhile(u)) {
  }
  return nStarted + 1;
}
