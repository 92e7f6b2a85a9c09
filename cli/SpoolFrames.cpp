/*
 * Hands a spooled pass to the writer from two alternating chunk buffers. Fill copies each piece
 * out of the current chunk and calls Reach when it needs another; Reach waits for the background
 * maker, makes the chunk itself if the maker did not, and starts the following one. Make reads,
 * removes means and scales in parallel parts. Settle must come before any use of what the maker
 * writes, as nothing else guards the failure state or the rooms shared between chunks.
 */
#include "cli/SpoolFrames.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <type_traits>

#include "rhythm/ApplyRhythmKernel.h"
#include "threads/RunInParts.h"

// The pass and the scale are held by reference and must outlive this object. The thread count is
// clamped to kMostParts because each part has its own entry in m_Rooms.
SpoolFrames::SpoolFrames(const streamed::SpooledPass& pass, ResultScale<float>& scale, int nThreads,
                         std::function<void(int nFrames)> fnTaken)
    : m_Pass(pass),
      m_Scale(scale),
      m_nChannels(static_cast<int>(pass.means.size())),
      m_nThreads(std::clamp(nThreads, 1, kMostParts)),
      m_fnTaken(std::move(fnTaken)) {}

SpoolFrames::~SpoolFrames() {
  try {
    // Waiting rethrows what the maker threw, and an exception must not leave a destructor.
    Settle();
  } catch (const std::bad_alloc&) {  // the next chunk's, not taken: the writing has ended already
  }
}

void SpoolFrames::FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) {
  Fill(iFrame, nFrames, pInterleaved, m_Ints);
}

void SpoolFrames::FillFloat(std::int64_t iFrame, int nFrames, float* pInterleaved) {
  Fill(iFrame, nFrames, pInterleaved, m_Floats);
}

template <class S>
void SpoolFrames::Fill(std::int64_t iFrame, int nFrames, S* pInterleaved, std::vector<S>* pChunks) {
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  for (int nDone = 0; nDone < nFrames;) {
    const std::int64_t i = iFrame + nDone;
    const std::int64_t iChunk = i / kChunkFrames;
    if (iChunk != m_iChunk) Reach(iChunk, pChunks);
    const std::vector<S>& chunk = pChunks[iChunk % 2];
    const std::int64_t iInChunk = i - iChunk * kChunkFrames;
    // A piece may span chunks: 1000 frames from frame 262000 take 144 from the end of chunk 0 and
    // 856 from the start of chunk 1.
    const int n = static_cast<int>(std::min<std::int64_t>(nFrames - nDone, kChunkFrames - iInChunk));
    std::copy_n(chunk.data() + static_cast<std::size_t>(iInChunk) * nChannels, static_cast<std::size_t>(n) * nChannels,
                pInterleaved + static_cast<std::size_t>(nDone) * nChannels);
    nDone += n;
  }
  m_fnTaken(nFrames);
}

template <class S>
void SpoolFrames::Reach(std::int64_t iChunk, std::vector<S>* pChunks) {
  // Read before Settle, which resets m_iMaking to -1.
  const bool bMade = m_iMaking == iChunk;
  Settle();
  // Reached when no thread could be started, for the very first chunk, or when the writer jumps to
  // a chunk other than the next.
  if (!bMade) Make(iChunk, pChunks[iChunk % 2]);
  m_iChunk = iChunk;
  const std::int64_t iNext = iChunk + 1;
  if (iNext * kChunkFrames >= m_Pass.nFrames) return;
  try {
    // Neighbouring chunks differ in parity, so the maker fills the buffer that Fill is not reading
    // from.
    m_Maker = std::async(std::launch::async, [this, iNext, pChunks] { Make(iNext, pChunks[iNext % 2]); });
    m_iMaking = iNext;
  } catch (const std::system_error&) {  // no thread to be had: each chunk made when it is reached
  }
}

// On one thread at a time: the failure it meets is read once the chunk is reached.
template <class S>
void SpoolFrames::Make(std::int64_t iChunk, std::vector<S>& chunk) {
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  const std::int64_t iFirst = iChunk * kChunkFrames;
  const int nFrames = static_cast<int>(std::min<std::int64_t>(kChunkFrames, m_Pass.nFrames - iFirst));
  chunk.resize(static_cast<std::size_t>(kChunkFrames) * nChannels);
  // A failure lasts: later chunks are zeros without another read.
  if (m_bFailed || nFrames <= 0) {
    std::fill(chunk.begin(), chunk.end(), S(0));
    return;
  }
  const int nParts = PartsFor(m_nThreads, nFrames, kLeastPart);
  std::atomic<bool> bNoMemory{false};
  m_Parts.Run(nParts, nFrames, [&](int iPart, int f0, int f1) {
    PartRoom& room = m_Rooms[iPart];
    const int n = f1 - f0;
    room.nClipped = 0;
    try {  // told on the calling thread, once every part is done
      room.read.resize(static_cast<std::size_t>(n) * nChannels);
      room.channels.resize(nChannels > 1 ? nChannels : 0);  // one channel is read in place
      for (std::vector<float>& channel : room.channels) channel.resize(static_cast<std::size_t>(n));
      room.pointers.resize(nChannels);
    } catch (const std::bad_alloc&) {
      // Several parts may set this at once, hence the atomic.
      bNoMemory = true;
      return;
    }
    // The spool is addressed in values, not frames: frame 1000 of a stereo pass starts at value
    // 2000.
    room.outcome = m_Pass.pSpool->ReadAt(static_cast<std::uint64_t>(iFirst + f0) * nChannels,
                                         room.read.data(), room.read.size());
    if (!room.outcome) return;
    // As MeanFreeValues: one channel's values in place, more parted first.
    for (std::size_t ch = 0; ch < nChannels; ++ch) {
      float* p = room.read.data();
      if (nChannels > 1) {
        p = room.channels[ch].data();
        for (int f = 0; f < n; ++f) p[f] = room.read[f * nChannels + ch];
      }
      room.pointers[ch] = p;
      if (m_Pass.residue[ch]) {
        std::fill(p, p + n, 0.0f);
        continue;
      }
      float fBefore = 0, fAfter = 0;
      RemoveMean(p, n, m_Pass.means[ch], fBefore, fAfter);
    }
    S* pOut = chunk.data() + static_cast<std::size_t>(f0) * nChannels;
    if constexpr (std::is_same_v<S, float>)
      m_Scale.FillFloat(room.pointers.data(), n, pOut);
    else
      room.nClipped = m_Scale.FillIntPart(room.pointers.data(), iFirst + f0, n, pOut);
  });
  // On the maker's thread the future keeps this exception until the next Settle.
  if (bNoMemory) throw std::bad_alloc();
  // Parts are checked in frame order, so the earliest failing one gives the cause, whichever
  // finished first.
  for (int k = 0; k < nParts && !m_bFailed; ++k) {
    if (!m_Rooms[k].outcome) {
      m_Failure = m_Rooms[k].outcome;
      m_bFailed = true;
    }
  }
  if (m_bFailed) {
    std::fill(chunk.begin(), chunk.end(), S(0));
    return;
  }
  // Added up here, after the parts have ended, so they never touch the shared count; a failed
  // chunk adds nothing.
  for (int k = 0; k < nParts; ++k) m_Scale.AddClipped(m_Rooms[k].nClipped);
}
