#pragma once

#include <condition_variable>
#include <mutex>

// Where the threads of the rhythm pass meet between rounds. The last thread to arrive runs the completion
// step while all others still wait, so what it writes is seen by every thread after the wait. A plain
// mutex and condition variable: a round is thousands of samples long, so waking costs nothing that
// matters, and the hand-over is easy to reason about.
template <class TCompletion>
class RoundBarrier {
 public:
  RoundBarrier(int nThreads, TCompletion fnCompletion) : m_nThreads(nThreads), m_fnCompletion(fnCompletion) {}
  RoundBarrier(const RoundBarrier&) = delete;
  RoundBarrier& operator=(const RoundBarrier&) = delete;

  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    const unsigned long nRound = m_nRound;
    if (++m_nArrived == m_nThreads) {
      m_fnCompletion();
      m_nArrived = 0;
      ++m_nRound;
      lock.unlock();
      m_Arrived.notify_all();
      return;
    }
    m_Arrived.wait(lock, [&] { return m_nRound != nRound; });
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Arrived;
  const int m_nThreads;
  int m_nArrived = 0;
  unsigned long m_nRound = 0;
  TCompletion m_fnCompletion;
};
