#pragma once

#include <sndfile.h>

#include <memory>

// libsndfile's reads of a file through a large buffer of our own: it reads a few kilobytes at a time,
// and a system call per few kilobytes costs more than decoding a WAV file. The position is its own and
// every read says where (pread): several of these may read one descriptor side by side.
class BufferedReadIo {
 public:
  explicit BufferedReadIo(int iFd) : m_iFd(iFd) {}
  static SF_VIRTUAL_IO Io();

 private:
  static constexpr std::size_t kBufferBytes = 1 << 20;
  sf_count_t Read(void* pData, sf_count_t n);
  sf_count_t Seek(sf_count_t iOffset, int iWhence);

  int m_iFd;
  std::unique_ptr<char[]> m_pBuffer;
  std::size_t m_nBuffered = 0;  // bytes of the buffer read from the file
  std::size_t m_iAt = 0;       // next byte of the buffer to hand out
  sf_count_t m_iFileAt = 0;    // file position of the buffer's end
};
