/*
 * Lets libsndfile, which expects a seekable file, read a stream that can only go forward. The
 * callbacks from Io find their object through the user pointer and lead to Read and Seek; Seek
 * only moves the position, and Read calls Pull when that position passes what has been taken from
 * the stream. Pull fills the head until EndOpening and the ring afterwards, so EndOpening belongs
 * before Drain, which would otherwise stop at the head's limit. Once the stream has ended,
 * KeptBytesIo serves a second parse through CopyKept.
 */
#include "soundfile/StreamReadIo.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPullBytes = 1 << 20;  // read from the stream at once: few calls, each costly

}  // namespace

StreamReadIo::StreamReadIo(Reader fnRead) : m_fnRead(std::move(fnRead)) {}

void StreamReadIo::EndOpening() { m_bOpening = false; }

bool StreamReadIo::Pull() {
  // End and failure are final: the reader is not called again after either.
  if (m_bEnded || m_bFailed) return false;
  char* p = nullptr;
  std::size_t nWant = kPullBytes;
  if (m_bOpening) {
    if (m_nRead >= kHeadLimit) {
      m_bCutShort = true;
      return false;
    }
    nWant = std::min<std::size_t>(nWant, static_cast<std::size_t>(kHeadLimit - m_nRead));
    // The head grows by the full request first, then shrinks below to what arrived, so its size
    // equals m_nRead throughout the opening.
    m_Head.resize(m_Head.size() + nWant);
    p = m_Head.data() + m_nRead;
  } else {
    // Left as allocated: a short remainder touches only the pages it fills.
    if (!m_pRing) m_pRing = std::make_unique_for_overwrite<char[]>(kKeptBytes);
    const std::size_t iAt = static_cast<std::size_t>(m_nRead % static_cast<std::int64_t>(kKeptBytes));
    // One read never wraps around the ring. With 8000000 bytes read, the offset is 3805696 and
    // only 388608 bytes are asked for instead of 1048576; the next pull starts at offset 0.
    nWant = std::min(nWant, kKeptBytes - iAt);
    p = m_pRing.get() + iAt;
  }
  const std::int64_t nGot = m_fnRead(p, nWant);
  if (m_bOpening) m_Head.resize(static_cast<std::size_t>(m_nRead + std::max<std::int64_t>(nGot, 0)));
  if (nGot <= 0) {
    (nGot < 0 ? m_bFailed : m_bEnded) = true;
    return false;
  }
  m_nRead += nGot;
  // Once the ring is full the count stays at kKeptBytes, and each pull overwrites the oldest
  // bytes.
  if (!m_bOpening) m_nInRing = std::min(kKeptBytes, m_nInRing + static_cast<std::size_t>(nGot));
  return true;
}

void StreamReadIo::CopyFromRing(std::int64_t iFrom, char* p, std::size_t n) const {
  const std::size_t iAt = static_cast<std::size_t>(iFrom % static_cast<std::int64_t>(kKeptBytes));
  // A range that crosses the ring's end is copied in two pieces: 500000 bytes from position
  // 8000000 are 388608 up to the end and 111392 from the start.
  const std::size_t nFirst = std::min(n, kKeptBytes - iAt);
  std::memcpy(p, m_pRing.get() + iAt, nFirst);
  std::memcpy(p + nFirst, m_pRing.get(), n - nFirst);
}

sf_count_t StreamReadIo::Read(void* pData, sf_count_t n) {
  char* p = static_cast<char*>(pData);
  sf_count_t nDone = 0;
  while (nDone < n) {
    const std::int64_t nHead = static_cast<std::int64_t>(m_Head.size());
    std::int64_t nTake = 0;
    if (m_iPos < nHead) {
      nTake = std::min<std::int64_t>(n - nDone, nHead - m_iPos);
      std::memcpy(p + nDone, m_Head.data() + m_iPos, static_cast<std::size_t>(nTake));
    } else if (m_iPos < m_nRead) {
      // The position lies after the head but before the oldest byte in the ring, so the read ends
      // short and the flag tells why.
      if (m_iPos < m_nRead - static_cast<std::int64_t>(m_nInRing)) {
        m_bSoughtBack = true;
        break;
      }
      nTake = std::min<std::int64_t>(n - nDone, m_nRead - m_iPos);
      CopyFromRing(m_iPos, p + nDone, static_cast<std::size_t>(nTake));
    } else {
      // A jump of up to kLongJump is crossed by pulling the bytes between into the head; a longer
      // one ends the read, without touching the stream.
      if (m_bOpening && (m_iPos - m_nRead > kLongJump || m_iPos >= kHeadLimit)) {
        m_bCutShort = true;
        break;
      }
      // One pull may not reach the position yet, so the loop tests again before it copies
      // anything.
      if (!Pull()) break;
      continue;
    }
    m_iPos += nTake;
    nDone += nTake;
  }
  return nDone;
}

sf_count_t StreamReadIo::Seek(sf_count_t iOffset, int iWhence) {
  sf_count_t iTarget = iOffset;
  if (iWhence == SEEK_CUR) iTarget = m_iPos + iOffset;
  if (iWhence == SEEK_END) {
    if (!m_bEnded) {  // the length is not known before the end
      // During the opening this counts as cut short, since the parse wanted something at the end
      // that it could not reach.
      if (m_bOpening) m_bCutShort = true;
      return -1;
    }
    iTarget = m_nRead + iOffset;
  }
  if (iTarget < 0) return -1;
  m_iPos = iTarget;  // read on when a read comes to it
  return iTarget;
}

bool StreamReadIo::Drain(ReadKept fnReadKept) {
  if (!fnReadKept) {
    // Pulling through the ring leaves the stream's last kKeptBytes there.
    while (Pull()) {
    }
    return !m_bFailed;
  }
  m_fnReadKept = std::move(fnReadKept);
  // Marks where the ring's content stops and the reader's own begins; CopyKept needs both this and
  // the callback to tell them apart.
  m_iDrainedFrom = m_nRead;
  std::vector<char> scratch(kPullBytes);
  for (std::int64_t nGot; !m_bEnded && !m_bFailed;) {
    nGot = m_fnRead(scratch.data(), scratch.size());
    if (nGot <= 0)
      (nGot < 0 ? m_bFailed : m_bEnded) = true;
    else
      m_nRead += nGot;
  }
  return !m_bFailed;
}

bool StreamReadIo::CopyKept(std::int64_t iAt, char* p, std::size_t n) const {
  const std::int64_t nHead = static_cast<std::int64_t>(m_Head.size());
  // Worked case without a callback: with a head of 1000000 bytes, a length of 10000000 and a full
  // ring, the ring starts at 5805696, and positions from 1000000 up to there come out as zeros
  // with a false result.
  const std::int64_t iRingEnd = m_fnReadKept ? m_iDrainedFrom : m_nRead;  // the drained bytes passed it by
  const std::int64_t iRing = iRingEnd - static_cast<std::int64_t>(m_nInRing);
  bool bAll = true;
  for (std::size_t nDone = 0; nDone < n;) {
    const std::int64_t i = iAt + static_cast<std::int64_t>(nDone);
    std::size_t nTake = n - nDone;
    if (i < nHead) {
      nTake = std::min<std::size_t>(nTake, static_cast<std::size_t>(nHead - i));
      std::memcpy(p + nDone, m_Head.data() + i, nTake);
    } else if (m_fnReadKept && i >= m_iDrainedFrom) {
      // The whole remainder is asked for at once, so one refusal zeroes all of it.
      if (!m_fnReadKept(i, p + nDone, nTake)) {
        std::memset(p + nDone, 0, nTake);
        bAll = false;
      }
    } else if (i >= iRing) {
      nTake = std::min<std::size_t>(nTake, static_cast<std::size_t>(iRingEnd - i));
      CopyFromRing(i, p + nDone, nTake);  // the caller keeps within the length
    } else {
      nTake = std::min<std::size_t>(nTake, static_cast<std::size_t>(iRing - i));
      std::memset(p + nDone, 0, nTake);
      bAll = false;
    }
    nDone += nTake;
  }
  return bAll;
}

SF_VIRTUAL_IO StreamReadIo::Io() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* p) -> sf_count_t {
    const StreamReadIo& s = *static_cast<StreamReadIo*>(p);
    return s.m_bEnded ? s.m_nRead : SF_COUNT_MAX;  // as libsndfile has it for a pipe
  };
  io.seek = [](sf_count_t iOffset, int iWhence, void* p) { return static_cast<StreamReadIo*>(p)->Seek(iOffset, iWhence); };
  io.read = [](void* pData, sf_count_t n, void* p) { return static_cast<StreamReadIo*>(p)->Read(pData, n); };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* p) -> sf_count_t { return static_cast<StreamReadIo*>(p)->m_iPos; };
  return io;
}

SF_VIRTUAL_IO KeptBytesIo::Io() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* p) -> sf_count_t { return static_cast<KeptBytesIo*>(p)->m_Stream.Length(); };
  io.seek = [](sf_count_t iOffset, int iWhence, void* p) -> sf_count_t {
    KeptBytesIo& k = *static_cast<KeptBytesIo*>(p);
    // A target past the end is accepted; the read there gives 0 bytes.
    const sf_count_t iTarget = iOffset + (iWhence == SEEK_CUR ? k.m_iPos : iWhence == SEEK_END ? k.m_Stream.Length() : 0);
    if (iTarget < 0) return -1;
    return k.m_iPos = iTarget;
  };
  io.read = [](void* pData, sf_count_t n, void* p) -> sf_count_t {
    KeptBytesIo& k = *static_cast<KeptBytesIo*>(p);
    // Clipping to the length keeps CopyKept within its range, and the outer bound turns a position
    // past the end into 0 instead of a negative count.
    const std::int64_t nGive = std::max<std::int64_t>(0, std::min<std::int64_t>(n, k.m_Stream.Length() - k.m_iPos));
    // Zeros in place of lost bytes still count as read, so the parse goes on and only the flag
    // shows that it met them.
    if (nGive > 0 && !k.m_Stream.CopyKept(k.m_iPos, static_cast<char*>(pData), static_cast<std::size_t>(nGive)))
      k.m_bReadUnkept = true;
    k.m_iPos += nGive;
    return nGive;
  };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* p) -> sf_count_t { return static_cast<KeptBytesIo*>(p)->m_iPos; };
  return io;
}
