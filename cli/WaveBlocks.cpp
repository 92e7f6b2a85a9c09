/*
 * Delivers one channel of a WAV file as 16-bit samples, block by block. Open takes the layout from
 * the reader's header information and sets the frame count; Next then reads whole frames with
 * pread and picks the channel out of each. For standard input, Next first has the spool filled as
 * far as the block needs. HeaderWithinHead stands apart and checks whether the head alone settles
 * the layout.
 */
#include "cli/WaveBlocks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/StdinSpool.h"
#include "platform/InputFile.h"
#include "signal/WaveFile.h"

WaveBlocks::~WaveBlocks() {
  if (m_iFd >= 0) close(m_iFd);
}

bool WaveBlocks::Open(const char* pszPath, bool bSecondOfTwo, std::string& sCause) {
  WaveFileInfo info;
  if (FileOutcome taken = WaveReaderTakes(pszPath, &info); !taken) {
    sCause = taken.sCause.empty() ? "no sound data" : taken.sCause;
    return false;
  }
  struct stat st;
  m_iFd = OpenInputFile(pszPath, st, sCause);
  if (m_iFd < 0) return false;
  // The size comes from the descriptor that will be read, and WaveFramesHeld below depends on it.
  info.iFileSize = static_cast<std::int64_t>(st.st_size);
  const WAVEFORMATEX& fmt = info.format;
  m_iRate = static_cast<int>(fmt.nSamplesPerSec);
  m_iBytes = fmt.wBitsPerSample / 8;
  m_iFrame = fmt.nChannels * m_iBytes;
  // For 16-bit stereo a frame is 4 bytes and the second channel starts at byte 2; a mono file
  // ignores the request for a second channel.
  m_iOffset = m_iBytes * (fmt.nChannels == 2 && bSecondOfTwo ? 1 : 0);
  m_iDataOffset = info.iDataOffset;
  m_nFrames = WaveFramesHeld(info);
  m_iAt = 0;
  return true;
}

bool WaveBlocks::OpenGrowing(StdinSpool& spool, bool bSecondOfTwo, std::string& sCause) {
  if (!Open(spool.Path().c_str(), bSecondOfTwo, sCause)) return false;
  WaveFileInfo info;
  WaveReaderTakes(spool.Path().c_str(), &info);
  // Open counted frames against the spool's present size; with this limit lifted, the count is
  // worked out again from the header.
  info.iFileSize = INT64_MAX;  // as far as the input goes
  m_nFrames = WaveFramesHeld(info);
  m_pGrowing = &spool;
  return true;
}

int WaveBlocks::Next(std::int16_t* pOut, int nMax) {
  const int nWant = static_cast<int>(std::min<std::int64_t>(nMax, m_nFrames - m_iAt));
  if (nWant <= 0) return 0;
  const std::size_t nBytes = static_cast<std::size_t>(nWant) * m_iFrame;
  if (m_Buffer.size() < nBytes) m_Buffer.resize(nBytes);
  if (m_pGrowing) {
    // The target is an absolute byte position: with data at 44, 1000 frames read, 500 wanted and 4
    // bytes each, 6044.
    const FileOutcome filled = m_pGrowing->Fill(m_iDataOffset + (m_iAt + nWant) * m_iFrame);
    // Keeps the first failure only; the reading below still delivers what the spool holds.
    if (!filled && m_Failure) m_Failure = filled;
  }
  std::size_t nDone = 0;
  while (nDone < nBytes) {
    const ssize_t iGot = pread(m_iFd, m_Buffer.data() + nDone, nBytes - nDone,
                               static_cast<off_t>(m_iDataOffset + m_iAt * m_iFrame + static_cast<std::int64_t>(nDone)));
    if (iGot < 0 && errno == EINTR) continue;
    if (iGot <= 0) break;
    nDone += static_cast<std::size_t>(iGot);
  }
  // Bytes of an incomplete last frame are dropped.
  const int nGot = static_cast<int>(nDone / static_cast<std::size_t>(m_iFrame));
  const unsigned char* p = m_Buffer.data() + m_iOffset;
  if (m_iBytes == 1) {
    // Unsigned 8-bit sound has its middle at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (int i = 0; i < nGot; ++i, p += m_iFrame) pOut[i] = static_cast<std::int16_t>((p[0] - 128) * 256);
  } else {
    for (int i = 0; i < nGot; ++i, p += m_iFrame)
      pOut[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  }
  m_iAt += nGot;
  // Later calls then return 0, and Frames() gives the shortened count.
  if (nGot < nWant) m_nFrames = m_iAt;  // the file came up short: its end is here
  return nGot;
}

bool HeaderWithinHead(const char* pszPath, std::int64_t nHead, std::int64_t iDataOffset) {
  std::vector<unsigned char> head(static_cast<std::size_t>(nHead));
  std::ifstream file(pszPath, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(nHead))) return false;
  const auto get32 = [&](std::int64_t i) {
    const unsigned char* p = head.data() + i;
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
  };
  if (nHead < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0)
    return false;
  constexpr std::int64_t kFormatRead = 40;  // the most of a format chunk the reader reads
  bool bFormat = false;
  // The condition guarantees the 8 bytes of id and size that get32 relies on.
  for (std::int64_t iPos = 12; iPos + 8 <= nHead;) {
    const unsigned char* pId = head.data() + iPos;
    const std::uint32_t nSize = get32(iPos + 4);
    if (!bFormat && std::memcmp(pId, "fmt ", 4) == 0) {
      if (iPos + 8 + std::min<std::int64_t>(nSize, kFormatRead) > nHead) return false;
      bFormat = true;
    } else if (std::memcmp(pId, "data", 4) == 0) {
      // The first data chunk decides: one that comes before the format, or at another offset,
      // gives false.
      return bFormat && iPos + 8 == iDataOffset;
    }
    // Chunks are padded to an even length, so one of 5 bytes moves the position by 14. The sum is
    // in 64 bits, so a huge size ends the loop instead of wrapping.
    iPos += 8 + static_cast<std::int64_t>(nSize) + (nSize & 1);
  }
  return false;
}
