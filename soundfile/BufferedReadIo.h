#pragma once

#include <sndfile.h>

#include <vector>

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
  std::vector<char> m_Buffer;
  std::size_t m_iAt = 0;       // next byte of the buffer to hand out
  sf_count_t m_iFileAt = 0;    // file position of the buffer's end
};
