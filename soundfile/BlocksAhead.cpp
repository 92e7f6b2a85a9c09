/*
 * Runs a producer and a consumer over a ring of slots, where block k lives in slot k % m_nSlots.
 * Run fills slots and raises m_nMade; Next copies frames out and raises m_nTaken when it moves on,
 * which frees the slot behind it. Both counters are guarded by m_Mutex and announced through
 * m_Changed, while the samples are copied without the lock because a slot belongs to one side at a
 * time.
 */
#include "soundfile/BlocksAhead.h"

#include <algorithm>
#include <new>
#include <system_error>

BlocksAhead::BlocksAhead(int nChannels, int nBlockFrames, int nAhead, Make fnMake)
    : m_nChannels(nChannels), m_nBlockFrames(nBlockFrames), m_nSlots(nAhead > 1 ? nAhead : 1),
      m_fnMake(std::move(fnMake)) {}

BlocksAhead::~BlocksAhead() {
  if (!m_Helper.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // Set under the lock, so that the helper cannot miss the wake-up between testing its condition
    // and going to sleep.
    m_bStop = true;
  }
  m_Changed.notify_all();
  m_Helper.join();
}

int BlocksAhead::Next(double* const* ppOut, int nMax) {
  if (m_bEnd || nMax <= 0) return 0;
  if (!m_bStarted) {
    m_bStarted = true;
    try {
      // The slots get their full size before the thread starts and keep it, so the stored channel
      // pointers stay valid.
      m_Slots.resize(static_cast<std::size_t>(m_nSlots));
      for (Slot& slot : m_Slots) {
        slot.channels.assign(static_cast<std::size_t>(m_nChannels), std::vector<double>(m_nBlockFrames));
        for (std::vector<double>& channel : slot.channels) slot.pointers.push_back(channel.data());
      }
      m_Helper = std::thread([this] { Run(); });
    } catch (const std::system_error&) {  // the caller makes each block itself
    } catch (const std::bad_alloc&) {
    }
  }
  if (!m_Helper.joinable()) {
    const int n = m_fnMake(ppOut, std::min(nMax, m_nBlockFrames));
    m_bEnd = n <= 0;
    return n > 0 ? n : 0;
  }
  // A new block is fetched only when the current one is used up, so a call never spans two: with
  // blocks of 4096 frames, requests for 3000 return 3000, then 1096.
  if (m_kCurrent < 0 || m_iAt == m_Slots[m_kCurrent % m_nSlots].nFrames) {
    const std::int64_t k = m_kCurrent + 1;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Moving to block k gives up block k - 1, so this must come after its last frame was copied.
    m_nTaken = k;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_nMade > k; });
    m_kCurrent = k;
    m_iAt = 0;
  }
  const Slot& slot = m_Slots[m_kCurrent % m_nSlots];
  const int n = std::min(nMax, slot.nFrames - m_iAt);
  if (n <= 0) {
    m_bEnd = true;
    return 0;
  }
  for (int ch = 0; ch < m_nChannels; ++ch)
    std::copy(slot.pointers[ch] + m_iAt, slot.pointers[ch] + m_iAt + n, ppOut[ch]);
  m_iAt += n;
  return n;
}

void BlocksAhead::Run() {
  for (std::int64_t k = 0;; ++k) {
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      // With 3 slots and m_nTaken at 0, blocks 0 to 2 are made at once; block 3 waits until the
      // caller moves to block 1, as it reuses slot 0.
      m_Changed.wait(lock, [&] { return m_bStop || k < m_nTaken + m_nSlots; });
      if (m_bStop) return;
    }
    Slot& slot = m_Slots[k % m_nSlots];
    const int n = m_fnMake(slot.pointers.data(), m_nBlockFrames);
    slot.nFrames = n > 0 ? n : 0;
    {
      const std::lock_guard<std::mutex> lock(m_Mutex);
      m_nMade = k + 1;
    }
    m_Changed.notify_all();
    // The empty block was published first, so a waiting Next wakes and sees the end.
    if (n <= 0) return;
  }
}
