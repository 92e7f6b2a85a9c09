#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileOutcome.h"

class StdinSpool;

// The samples the window's WAV reader keeps from a file, read in blocks instead of whole: one channel of
// an 8- or 16-bit file as 16-bit samples (8-bit ones moved up by 8 bits), the second of a two-channel
// file when asked for and the first otherwise, as far as the declared data and the file go.
class WaveBlocks {
 public:
  WaveBlocks() = default;
  ~WaveBlocks();
  WaveBlocks(const WaveBlocks&) = delete;
  WaveBlocks& operator=(const WaveBlocks&) = delete;

  // False with the cause (the system's words, or the reader's) when the file cannot be read so.
  bool Open(const char* pszPath, bool bSecondOfTwo, std::string& sCause);
  // The same over standard input's spool that holds its head so far: the declared frames, the spool
  // filled from standard input as the reading comes to bytes it does not hold yet.
  bool OpenGrowing(StdinSpool& spool, bool bSecondOfTwo, std::string& sCause);
  // Why standard input could not be read or spooled to the end, when it could not.
  const FileOutcome& Failure() const { return m_Failure; }
  int Rate() const { return m_iRate; }
  std::int64_t Frames() const { return m_nFrames; }  // as the header and the file's size have them
  // Up to nMax samples from where the reading stands; fewer at the end, or where the file comes up short.
  int Next(std::int16_t* pOut, int nMax);

 private:
  int m_iFd = -1;
  int m_iRate = 0;
  int m_iFrame = 0, m_iBytes = 0, m_iOffset = 0;
  std::int64_t m_iDataOffset = 0;
  std::int64_t m_nFrames = 0, m_iAt = 0;
  std::vector<unsigned char> m_Buffer;
  StdinSpool* m_pGrowing = nullptr;
  FileOutcome m_Failure;
};

// Whether the WAV reader's walk over the RIFF chunks meets the format and then the data header at
// iDataOffset within the nHead bytes of the file's head, as it would in the whole file: what it finds
// then does not depend on the rest.
bool HeaderWithinHead(const char* pszPath, std::int64_t nHead, std::int64_t iDataOffset);
