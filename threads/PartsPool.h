#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// RunInParts for a caller that runs parts again and again: its threads are started on first need and kept,
// waiting, until the pool ends, rather than started and ended for every call. The parts, their bounds and
// who may run them are RunInParts's: part 0 on the calling thread, part k on worker k - 1, and a part whose
// worker could not be started (StartThread threw) on the calling thread after part 0; once a start has
// failed, the pool asks for no more. One caller at a time; fnPart must not throw.
class PartsPool {
 public:
  PartsPool() = default;
  ~PartsPool();
  PartsPool(const PartsPool&) = delete;
  PartsPool& operator=(const PartsPool&) = delete;

  void Run(int nParts, int n, const std::function<void(int iPart, int i0, int i1)>& fnPart);

 private:
  void Work(int iWorker);

  std::vector<std::thread> m_Workers;
  bool m_bNoMoreStarts = false;
  std::mutex m_Mutex;
  std::condition_variable m_Posted, m_Done;
  std::uint64_t m_iRound = 0;  // rounds posted
  int m_nParts = 0, m_n = 0, m_nPending = 0;
  const std::function<void(int, int, int)>* m_pfnPart = nullptr;
  bool m_bStop = false;
};
