/*
 * Runs a producer and a consumer over a ring of four slots, piece k living in slot k % 4. The
 * helper's loop fills pieces in order and publishes each through m_nFilled; the caller's Take
 * announces its piece in m_nTaken, which frees the slots before it, and waits until the piece is
 * there. The counters, the stop flag and the stored exception change under m_Mutex, and m_Changed
 * wakes the other side; the samples themselves are written outside the lock.
 */
#include "soundfile/FramesAhead.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr std::size_t kPackSlack = 3;  // the last sample's four bytes past its own two or three

// The top nBytes of each of n samples, low byte first. Each sample is stored as four bytes, the next one
// over the ones past its own: pOut has kPackSlack bytes of room past the n samples' bytes.
void Pack(const std::int32_t* p, std::size_t n, int nBytes, unsigned char* pOut) {
  // For 3 bytes the shift is 8: 0x12345678 becomes 0x00123456, stored as 56 34 12 00, and the next
  // sample overwrites the 00.
  const int iShift = 8 * (4 - nBytes);
  for (std::size_t i = 0; i < n; ++i, pOut += nBytes) {
    const std::uint32_t u = static_cast<std::uint32_t>(p[i]) >> iShift;
    const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    std::memcpy(pOut, bytes, 4);
  }
}

}  // namespace

FramesAhead::FramesAhead(FrameSource& source, bool bFloat, int nChannels, std::int64_t nFrames, int nPieceFrames,
                         int nPackedBytes)
    : m_Source(source),
      m_bFloat(bFloat),
      m_nFrames(nFrames),
      m_nPieceFrames(nPieceFrames),
      m_nPieces((nFrames + nPieceFrames - 1) / nPieceFrames),
      m_nChannels(nChannels),
      m_nPackedBytes(bFloat ? 0 : nPackedBytes) {
  const std::size_t nValues = static_cast<std::size_t>(nPieceFrames) * nChannels;
  // A single piece uses slot 0 alone and needs no helper.
  const int nSlots = m_nPieces > 1 ? kSlots : 1;
  for (int s = 0; s < nSlots; ++s) {
    (bFloat ? m_Floats[s].resize(nValues) : m_Ints[s].resize(nValues));
    if (m_nPackedBytes > 0) m_Bytes[s].resize(nValues * static_cast<std::size_t>(m_nPackedBytes) + kPackSlack);
  }
  if (nSlots == 1) return;
  try {
    m_Helper = std::thread([this] { Run(); });
  } catch (const std::system_error&) {  // the caller fills each piece as it takes it
  } catch (const std::bad_alloc&) {
  }
}

FramesAhead::~FramesAhead() {
  if (!m_Helper.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // Set under the lock, or the helper could test the flag, miss the change and sleep through the
    // notification.
    m_bStop = true;
  }
  m_Changed.notify_all();
  m_Helper.join();
}

void FramesAhead::Fill(std::int64_t k) {
  const std::int64_t iFrame = k * m_nPieceFrames;
  // The last piece may be short: 10 frames in pieces of 4 leave 2 for piece 2.
  const int n = static_cast<int>(m_nFrames - iFrame < m_nPieceFrames ? m_nFrames - iFrame : m_nPieceFrames);
  const int iSlot = static_cast<int>(k % kSlots);
  if (m_bFloat) {
    m_Source.FillFloat(iFrame, n, m_Floats[iSlot].data());
    return;
  }
  m_Source.FillInt(iFrame, n, m_Ints[iSlot].data());
  if (m_nPackedBytes > 0)
    Pack(m_Ints[iSlot].data(), static_cast<std::size_t>(n) * m_nChannels, m_nPackedBytes, m_Bytes[iSlot].data());
}

int FramesAhead::Take(std::int64_t k) {
  if (!m_Helper.joinable()) {
    Fill(k);
    return static_cast<int>(k % kSlots);
  }
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_nTaken = k;
  m_Changed.notify_all();
  // Pieces filled before a throw are still handed out; only one the helper never filled rethrows.
  m_Changed.wait(lock, [&] { return m_nFilled > k || m_pThrown; });
  if (m_nFilled <= k) std::rethrow_exception(m_pThrown);
  return static_cast<int>(k % kSlots);
}

void FramesAhead::Run() {
  for (std::int64_t k = 0; k < m_nPieces; ++k) {
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      // While the caller reads piece 5, pieces up to 8 may be filled; piece 9 would overwrite slot
      // 1, the one being read.
      m_Changed.wait(lock, [&] { return m_bStop || k < m_nTaken + kSlots; });
      if (m_bStop) return;
    }
    std::exception_ptr pThrown;
    try {
      Fill(k);
    } catch (...) {
      pThrown = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(m_Mutex);
      if (pThrown) m_pThrown = pThrown;
      else m_nFilled = k + 1;
    }
    m_Changed.notify_all();
    if (pThrown) return;
  }
}
