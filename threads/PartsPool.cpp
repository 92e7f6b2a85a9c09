/*
 * Rounds pass to kept threads through fields guarded by one mutex. Run starts missing workers,
 * posts a round, runs its own parts and waits for the pending count to reach zero. A worker
 * compares the round number with the last it saw, so it takes no round twice.
 */
#include "threads/PartsPool.h"

#include <new>
#include <system_error>

#include "threads/ThreadStart.h"

namespace {

// Multiplied in 64 bits, as n * iPart can exceed an int. 10 items in 3 parts split at 0, 3, 6 and
// 10, without gaps.
int Begin(int n, int nParts, int iPart) { return static_cast<int>(static_cast<long long>(n) * iPart / nParts); }

}  // namespace

PartsPool::~PartsPool() {
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStop = true;
  }
  m_Posted.notify_all();
  for (std::thread& worker : m_Workers) worker.join();
}

void PartsPool::Run(int nParts, int n, const std::function<void(int iPart, int i0, int i1)>& fnPart) {
  try {
    while (!m_bNoMoreStarts && static_cast<int>(m_Workers.size()) < nParts - 1) {
      const int iWorker = static_cast<int>(m_Workers.size());
      // Room comes first: if push_back threw while holding a started thread, destroying that
      // joinable thread would terminate the program.
      m_Workers.reserve(m_Workers.size() + 1);
      m_Workers.push_back(StartThread([this, iWorker] { Work(iWorker); }));
    }
  } catch (const std::system_error&) {  // no more threads to be had: the calling thread runs the rest
    m_bNoMoreStarts = true;
  } catch (const std::bad_alloc&) {
    m_bNoMoreStarts = true;
  }
  const int nOnWorkers = nParts - 1 < static_cast<int>(m_Workers.size()) ? nParts - 1 : static_cast<int>(m_Workers.size());
  if (nOnWorkers > 0) {
    {
      const std::lock_guard<std::mutex> lock(m_Mutex);
      m_nParts = nParts;
      m_n = n;
      // The caller's function is borrowed, not copied; it stays valid because Run waits for every
      // worker counted in m_nPending.
      m_pfnPart = &fnPart;
      m_nPending = nOnWorkers;
      ++m_iRound;
    }
    m_Posted.notify_all();
  }
  fnPart(0, Begin(n, nParts, 0), Begin(n, nParts, 1));
  for (int iPart = nOnWorkers + 1; iPart < nParts; ++iPart)
    fnPart(iPart, Begin(n, nParts, iPart), Begin(n, nParts, iPart + 1));
  if (nOnWorkers > 0) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [this] { return m_nPending == 0; });
  }
}

// Worker iWorker runs part iWorker + 1 of every round that has one.
void PartsPool::Work(int iWorker) {
  const int iPart = iWorker + 1;
  std::uint64_t iSeen = 0;
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Posted.wait(lock, [&] { return m_bStop || m_iRound != iSeen; });
    if (m_bStop) return;
    iSeen = m_iRound;
    // Not counted in m_nPending, so this worker must not decrement it.
    if (iPart >= m_nParts) continue;
    const int nParts = m_nParts, n = m_n;
    const std::function<void(int, int, int)>& fnPart = *m_pfnPart;
    lock.unlock();
    fnPart(iPart, Begin(n, nParts, iPart), Begin(n, nParts, iPart + 1));
    lock.lock();
    if (--m_nPending == 0) m_Done.notify_one();
  }
}
