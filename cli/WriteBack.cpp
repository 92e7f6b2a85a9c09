/*
 * Starts writing a growing file's finished pages to disc from a helper thread. UpTo records the
 * new end and wakes Run, which hands over the range since its last turn; the mutex guards the
 * descriptor, end and stop flag they share.
 */
#include "cli/WriteBack.h"

#include <fcntl.h>

#include <new>
#include <system_error>

void WriteBack::Follow(int iFd) {
  Stop();
  const std::lock_guard<std::mutex> lock(m_Mutex);
  m_iEnd = 0;
  m_bStop = false;
  try {
    m_Thread = SmallStackThread([this] { Run(); });
    // Set only once the thread exists; otherwise it stays -1 and UpTo returns at once.
    m_iFd = iFd;
  } catch (const std::system_error&) {  // no thread to be had: the commit's sync writes it all
  } catch (const std::bad_alloc&) {
  }
}

void WriteBack::UpTo(off_t iEnd) {
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_iFd < 0 || iEnd <= m_iEnd) return;
    m_iEnd = iEnd;
  }
  m_Told.notify_one();
}

void WriteBack::Stop() {
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStop = true;
    m_iFd = -1;
  }
  m_Told.notify_one();
  // Joined without the lock, which Run needs to see the stop flag. Afterwards the thread no longer
  // uses the descriptor.
  m_Thread.Join();
}

void WriteBack::Run() {
  constexpr off_t kPage = 4096;
  off_t iStarted = 0;
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Told.wait(lock, [&] { return m_bStop || m_iEnd / kPage * kPage > iStarted; });
    if (m_bStop) return;
    const int iFd = m_iFd;
    // An end of 10000 gives 8192; the last 1808 bytes wait until their page is full.
    const off_t iWhole = m_iEnd / kPage * kPage;
    // Released during the call, which may block, so that UpTo does not have to wait for the disc.
    lock.unlock();
    [[maybe_unused]] const int iIgnored = sync_file_range(iFd, iStarted, iWhole - iStarted, SYNC_FILE_RANGE_WRITE);
    iStarted = iWhole;
    lock.lock();
  }
}
