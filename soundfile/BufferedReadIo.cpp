/*
 * Feeds libsndfile's virtual reads from one block of up to 1 MiB that pread fills. Read copies out
 * the bytes between m_iAt and m_nBuffered and refills when the two meet, while Seek only changes
 * counters and leaves the descriptor's own offset alone. The current position is not stored: it is
 * m_iFileAt - m_nBuffered + m_iAt, so those three must change together. The callbacks from Io
 * expect the BufferedReadIo object as their user pointer.
 */
#include "soundfile/BufferedReadIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

sf_count_t BufferedReadIo::Read(void* pData, sf_count_t n) {
  char* p = static_cast<char*>(pData);
  sf_count_t nDone = 0;
  while (nDone < n) {
    if (m_iAt == m_nBuffered) {
      // Left as allocated: only the pages a read fills are touched, a few for a short file.
      if (!m_pBuffer) m_pBuffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
      ssize_t nRead = 0;
      do nRead = pread(m_iFd, m_pBuffer.get(), kBufferBytes, static_cast<off_t>(m_iFileAt));
      while (nRead < 0 && errno == EINTR);
      // End of file and an error both leave the buffer empty: Read returns the bytes copied so
      // far, and a later call tries again at the same m_iFileAt.
      m_nBuffered = nRead > 0 ? static_cast<std::size_t>(nRead) : 0;
      m_iAt = 0;
      if (nRead <= 0) break;
      m_iFileAt += nRead;
    }
    const std::size_t nTake = static_cast<std::size_t>(n - nDone) < m_nBuffered - m_iAt
                                  ? static_cast<std::size_t>(n - nDone)
                                  : m_nBuffered - m_iAt;
    std::memcpy(p + nDone, m_pBuffer.get() + m_iAt, nTake);
    m_iAt += nTake;
    nDone += static_cast<sf_count_t>(nTake);
  }
  return nDone;
}

sf_count_t BufferedReadIo::Seek(sf_count_t iOffset, int iWhence) {
  const sf_count_t iBufferStart = m_iFileAt - static_cast<sf_count_t>(m_nBuffered);
  const sf_count_t iNow = iBufferStart + static_cast<sf_count_t>(m_iAt);
  sf_count_t iTarget = iOffset;
  if (iWhence == SEEK_CUR) {
    iTarget = iNow + iOffset;
  } else if (iWhence == SEEK_END) {
    struct stat st;
    if (fstat(m_iFd, &st) != 0) return -1;
    iTarget = st.st_size + iOffset;
  }
  if (iTarget < 0) return -1;
  // With 1000 bytes buffered up to file position 5000, a seek to 4200 sets m_iAt to 200. A target
  // equal to m_iFileAt also fits: the buffer then counts as used up and the next Read refills.
  if (iTarget >= iBufferStart && iTarget <= m_iFileAt) {  // within what is buffered
    m_iAt = static_cast<std::size_t>(iTarget - iBufferStart);
    return iTarget;
  }
  m_nBuffered = 0;
  m_iAt = 0;
  m_iFileAt = iTarget;
  return iTarget;
}

SF_VIRTUAL_IO BufferedReadIo::Io() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* p) -> sf_count_t {
    struct stat st;
    return fstat(static_cast<BufferedReadIo*>(p)->m_iFd, &st) == 0 ? st.st_size : -1;
  };
  io.seek = [](sf_count_t iOffset, int iWhence, void* p) {
    return static_cast<BufferedReadIo*>(p)->Seek(iOffset, iWhence);
  };
  io.read = [](void* pData, sf_count_t n, void* p) { return static_cast<BufferedReadIo*>(p)->Read(pData, n); };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* p) -> sf_count_t {
    const BufferedReadIo& f = *static_cast<BufferedReadIo*>(p);
    return f.m_iFileAt - static_cast<sf_count_t>(f.m_nBuffered) + static_cast<sf_count_t>(f.m_iAt);
  };
  return io;
}
