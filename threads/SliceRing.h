#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "threads/WaitableValue.h"

// A ring of slots through which work that must run in order feeds work that may run at once. One thread,
// the one that calls Run, produces slices in order (each describing a stretch of the work), ahead of the
// workers, into free slots; the workers, and the calling thread when they fall behind, evaluate the
// slices, each into its slot's results; the calling thread consumes the results in the order the slices
// were produced, which frees their slots. No thread waits for a round: each waits only for the one slice
// it needs next, so a worker that is held up stops the others only once the ring is full.
//
// Who calls what, from which thread, during Run (threads 0 .. nThreads - 2 are the workers, the calling
// thread is nThreads - 1):
//  - fnProduce(iSlot) on the calling thread, one slice after the other: fills the slot and returns whether
//    another slice follows. Run needs at least one slice, and at most 2^31 - 1.
//  - fnEvaluate(iSlot, iThread) on any thread, once per slice, many at once and in any order: reads the
//    slot, writes only what belongs to the slot or to iThread.
//  - fnConsume(iSlot) on the calling thread, once per slice, in the order produced, after its evaluation.
//  - fnWorkerStart(iThread, nThreads), may be empty: on each worker, before it evaluates anything.
//  - fnFinish(iThread, nThreads), may be empty: on every thread, the calling one too, after the last
//    fnConsume (which happens before every fnFinish).
// Run returns once every call has returned. No callback may throw.
//
// The workers are started by the first Run that wants them and kept, asleep after a short spin, for the
// later ones, until the ring ends: a caller that runs the ring again and again (a stream, a block at a
// time) starts its threads once. A later Run that wants more workers starts the missing ones; one that
// wants fewer leaves the others asleep.
//
// Failures: a worker whose thread cannot be started (std::system_error, std::bad_alloc) is done without,
// and nThreads counts only those that started; with none, the calling thread does all the work alone.
// Once a start has failed, the ring asks for no more. Run allocates nothing that can fail otherwise.
// The constructors throw std::bad_alloc when memory for the slots is short.

// The hand-overs of the ring by slot index; SliceRing below adds what the slots hold.
class SliceRingSlots {
 public:
  struct Steps {
    std::function<bool(int iSlot)> fnProduce;
    std::function<void(int iSlot, int iThread)> fnEvaluate;
    std::function<void(int iSlot)> fnConsume;
    std::function<void(int iThread, int nThreads)> fnWorkerStart;
    std::function<void(int iThread, int nThreads)> fnFinish;
  };

  explicit SliceRingSlots(int nSlots);  // nSlots >= 1, any number of workers
  ~SliceRingSlots();                     // wakes the workers kept and joins them
  SliceRingSlots(const SliceRingSlots&) = delete;
  SliceRingSlots& operator=(const SliceRingSlots&) = delete;

  int Slots() const { return m_nSlots; }

  // Runs the work with up to nWorkers threads beside the calling one; returns nThreads, the threads that
  // took part (the calling one included). May be called again once it has returned.
  int Run(int nWorkers, const Steps& steps);

 private:
  void Park(int iWorker, std::uint32_t uSeen);
  void Work(int iWorker);
  void Evaluate(int j, int iThread);

  int m_nSlots;
  std::unique_ptr<WaitableValue[]> m_pPublished;  // per slot: 1 + the last slice produced into it
  std::unique_ptr<WaitableValue[]> m_pEvaluated;  // per slot: 1 + the last slice evaluated in it
  std::vector<std::thread> m_Workers;
  bool m_bNoMoreStarts = false;
  // A round is one Run: posted by a new value of m_Round, each worker kept answers in m_Answered once it
  // is done with it (or has no part in it). What a round's workers read is set before it is posted.
  WaitableValue m_Round;
  std::uint32_t m_uRound = 0;
  WaitableValue m_Answered;
  bool m_bStop = false;
  const Steps* m_pSteps = nullptr;
  int m_nActive = 0;  // workers taking part in the round
  std::atomic<int> m_nClaimed{0};  // slices taken for evaluation in the round
  WaitableValue m_AllConsumed;
};

// The ring with its slots' contents: per slot one Slice (what the producer describes) and nResultsPerSlice
// values of Result (what the evaluation writes, not cleared between slices).
template <class Slice, class Result>
class SliceRing {
 public:
  struct Steps {
    std::function<bool(Slice& slice)> fnProduce;
    std::function<void(const Slice& slice, Result* pResults, int iThread)> fnEvaluate;
    std::function<void(const Slice& slice, const Result* pResults)> fnConsume;
    std::function<void(int iThread, int nThreads)> fnWorkerStart;
    std::function<void(int iThread, int nThreads)> fnFinish;
  };

  // nSlots slots, or when memory for them is short a quarter as many, and so on, but never fewer than
  // nLeast: a smaller ring does the same work. Throws std::bad_alloc when even nLeast cannot be had.
  SliceRing(int nSlots, int nLeast, std::size_t nResultsPerSlice) : m_nResultsPerSlice(nResultsPerSlice) {
    if (nLeast < 1) nLeast = 1;
    if (nSlots < nLeast) nSlots = nLeast;
    for (;;) {
      try {
        m_Slices.resize(static_cast<std::size_t>(nSlots));
        m_pResults.reset(new Result[static_cast<std::size_t>(nSlots) * nResultsPerSlice]);
        m_pSlots = std::make_unique<SliceRingSlots>(nSlots);
        return;
      } catch (const std::bad_alloc&) {
        if (nSlots <= nLeast) throw;
        m_pResults.reset();
        m_Slices = std::vector<Slice>();
        nSlots = nSlots / 4 > nLeast ? nSlots / 4 : nLeast;
      }
    }
  }

  int Slots() const { return m_pSlots->Slots(); }

  // As SliceRingSlots::Run, with the slots' contents handed to the steps.
  int Run(int nWorkers, const Steps& steps) {
    SliceRingSlots::Steps byIndex;
    byIndex.fnProduce = [&](int iSlot) { return steps.fnProduce(m_Slices[iSlot]); };
    byIndex.fnEvaluate = [&](int iSlot, int iThread) {
      steps.fnEvaluate(m_Slices[iSlot], ResultsOf(iSlot), iThread);
    };
    byIndex.fnConsume = [&](int iSlot) { steps.fnConsume(m_Slices[iSlot], ResultsOf(iSlot)); };
    // Forwarded rather than copied: a copy could need memory.
    if (steps.fnWorkerStart) byIndex.fnWorkerStart = [&](int iThread, int n) { steps.fnWorkerStart(iThread, n); };
    if (steps.fnFinish) byIndex.fnFinish = [&](int iThread, int n) { steps.fnFinish(iThread, n); };
    return m_pSlots->Run(nWorkers, byIndex);
  }

 private:
  Result* ResultsOf(int iSlot) { return m_pResults.get() + static_cast<std::size_t>(iSlot) * m_nResultsPerSlice; }

  std::size_t m_nResultsPerSlice;
  std::vector<Slice> m_Slices;
  std::unique_ptr<Result[]> m_pResults;
  std::unique_ptr<SliceRingSlots> m_pSlots;
};
