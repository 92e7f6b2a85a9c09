#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/InputFile.h"
#include "platform/PrefaultPages.h"
#include "platform/TChannelChoice.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "threads/RunInParts.h"

int iChannelToUse = 0;

namespace {

constexpr std::size_t kBlockFrames = 1 << 18;  // frames per read: large reads, not one per frame

bool IsPcm(const WaveFileInfo& info) {
  return info.format.wFormatTag == WAVE_FORMAT_PCM ||
         (info.format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && info.bPcmSubFormat);
}

// The layouts Load reads: 8- or 16-bit integer PCM whose frame is 1 to 4 bytes, at a rate that has a
// duration (a rate of 0, or one beyond int, has none; other format tags hold compressed or float data).
bool IsReadableLayout(const WaveFileInfo& info) {
  const WAVEFORMATEX& fmt = info.format;
  const int iBytes = fmt.wBitsPerSample / 8;
  const int iFrame = fmt.nChannels * iBytes;
  return iFrame >= 1 && iFrame <= 4 && (iBytes == 1 || iBytes == 2) && fmt.nSamplesPerSec != 0 &&
         fmt.nSamplesPerSec <= static_cast<std::uint32_t>(INT_MAX) && IsPcm(info);
}

// Whether the data chunk declares bytes and the file holds some of them.
bool HoldsData(const WaveFileInfo& info) { return info.iDataSize > 0 && info.iFileSize > info.iDataOffset; }

// Bytes of the open file from iPos into p, as many as it gives (fewer at its end or on an error).
std::size_t ReadAtMost(int fd, std::int64_t iPos, char* p, std::size_t nBytes) {
  std::size_t nDone = 0;
  while (nDone < nBytes) {
    const off_t iAt = static_cast<off_t>(iPos + static_cast<std::int64_t>(nDone));
    const ssize_t iGot = pread(fd, p + nDone, nBytes - nDone, iAt);
    if (iGot < 0 && errno == EINTR) continue;
    if (iGot <= 0) break;
    nDone += static_cast<std::size_t>(iGot);
  }
  return nDone;
}

// Mono 16-bit: the file's bytes are the samples, read straight into place. A long sound is read in up to
// four parts side by side (more gave no more when measured), each backing its part with pages first;
// the frames kept run up to the first part that came up short, as one read in order would have kept.
std::size_t ReadMono16(int fd, std::int64_t iDataOffset, std::int16_t* pOut, std::size_t nFrames) {
  if (nFrames > static_cast<std::size_t>(INT_MAX))
    return ReadAtMost(fd, iDataOffset, reinterpret_cast<char*>(pOut), nFrames * 2) / 2;
  const unsigned nCores = std::thread::hardware_concurrency();
  const int nParts = PartsFor(nCores < 4 ? static_cast<int>(nCores) : 4, static_cast<int>(nFrames), 1 << 20);
  std::vector<std::size_t> got(static_cast<std::size_t>(nParts));
  std::vector<std::size_t> wanted(got.size());
  RunInParts(nParts, static_cast<int>(nFrames), [&](int iPart, int i0, int i1) {
    const std::size_t nBytes = 2 * static_cast<std::size_t>(i1 - i0);
    PrefaultForWriting(pOut + i0, nBytes);
    wanted[static_cast<std::size_t>(iPart)] = nBytes / 2;
    got[static_cast<std::size_t>(iPart)] =
        ReadAtMost(fd, iDataOffset + 2 * static_cast<std::int64_t>(i0), reinterpret_cast<char*>(pOut + i0), nBytes) / 2;
  });
  std::size_t nKept = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    nKept += got[k];
    if (got[k] < wanted[k]) break;
  }
  return nKept;
}

// Reads up to nFrames frames of iFrame bytes from pFile (at iDataOffset, where it stands), keeping the
// channel at byte iOffset of each frame as a 16-bit sample. Returns the number of whole frames read.
std::size_t ReadFrames(std::FILE* pFile, std::int64_t iDataOffset, std::int16_t* pOut, std::size_t nFrames,
                       int iFrame, int iBytes, int iOffset) {
  if (iFrame == 2 && iBytes == 2 && std::endian::native == std::endian::little)
    return ReadMono16(fileno(pFile), iDataOffset, pOut, nFrames);

  std::unique_ptr<unsigned char[]> pBuffer(
      new unsigned char[kBlockFrames * static_cast<std::size_t>(iFrame)]);
  std::size_t nDone = 0;
  while (nDone < nFrames) {
    const std::size_t nWant = nFrames - nDone < kBlockFrames ? nFrames - nDone : kBlockFrames;
    const std::size_t nGot = std::fread(pBuffer.get(), static_cast<std::size_t>(iFrame), nWant, pFile);
    const unsigned char* p = pBuffer.get() + iOffset;
    std::int16_t* q = pOut + nDone;
    if (iBytes == 1) {
      for (std::size_t i = 0; i < nGot; ++i, p += iFrame)
        q[i] = static_cast<std::int16_t>((p[0] - 128) * 256);
    } else {
      for (std::size_t i = 0; i < nGot; ++i, p += iFrame)
        q[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
    nDone += nGot;
    if (nGot < nWant) break;
  }
  return nDone;
}

}  // namespace

bool WaveSignal::Load(const char* pszFileName) {
  const std::string sName = pszFileName ? pszFileName : "";
  WaveFileInfo info;
  const FileOutcome header = ReadWaveInfo(pszFileName, &info);
  if (!header || !HoldsData(info)) {
    if (!sName.empty()) Messages().FileErrorBox("Can not load ", sName, header ? "no sound data" : header.sCause);
    return false;
  }

  const WAVEFORMATEX& fmt = info.format;
  if (fmt.nChannels == 2)
    ChannelChoice().Execute(sName, &iChannelToUse);
  else
    iChannelToUse = 0;

  const int iBytes = fmt.wBitsPerSample / 8;
  const int iFrame = fmt.nChannels * iBytes;
  if (!IsReadableLayout(info)) {
    Messages().ErrorBox("Strange kind of data!");
    return false;
  }

  struct stat st;
  std::string sCause;
  const int iFd = OpenInputFile(pszFileName, st, sCause);
  std::FILE* pFile = iFd >= 0 ? fdopen(iFd, "rb") : nullptr;
  if (!pFile || fseeko(pFile, static_cast<off_t>(info.iDataOffset), SEEK_SET) != 0) {
    const FileOutcome failure = iFd < 0 ? FileOutcome::Refused(sCause) : FileOutcome::FromErrno(errno);
    if (pFile)
      std::fclose(pFile);
    else if (iFd >= 0)
      close(iFd);
    Messages().FileErrorBox("Can not load ", sName, failure.sCause);
    return false;
  }

  info.iFileSize = static_cast<std::int64_t>(st.st_size);
  const std::size_t nFrames = static_cast<std::size_t>(WaveFramesHeld(info));
  const int iOffset = iBytes * (fmt.nChannels == 2 && iChannelToUse != 0 ? 1 : 0);

  SetMonoFormat(static_cast<int>(fmt.nSamplesPerSec));
  std::unique_ptr<std::int16_t[]> pSamples(new std::int16_t[nFrames]);
  std::size_t nRead = ReadFrames(pFile, info.iDataOffset, pSamples.get(), nFrames, iFrame, iBytes, iOffset);
  std::fclose(pFile);
  if (nRead == 0) {  // less than a frame, or the file shrank to its header meanwhile
    Messages().FileErrorBox("Can not load ", sName, "no sound data");
    return false;
  }
  if (nRead < nFrames) {  // the file shrank while it was read: keep exactly the frames read
    std::unique_ptr<std::int16_t[]> pShort(new std::int16_t[nRead]);
    std::memcpy(pShort.get(), pSamples.get(), nRead * sizeof(std::int16_t));
    pSamples = std::move(pShort);
  }
  delete[] m_pSamples;
  m_pSamples = pSamples.release();
  m_nSamples = static_cast<std::int32_t>(nRead);
  return true;
}

std::int64_t WaveFramesHeld(const WaveFileInfo& info) {
  // Only the frames the file actually holds, whatever the header claims.
  const int iFrame = info.format.nChannels * (info.format.wBitsPerSample / 8);
  if (iFrame <= 0) return 0;
  const std::int64_t iPresent = info.iFileSize > info.iDataOffset ? info.iFileSize - info.iDataOffset : 0;
  const std::int64_t iBytesToRead = info.iDataSize < iPresent ? info.iDataSize : iPresent;
  return iBytesToRead / iFrame;
}

FileOutcome WaveReaderTakes(const char* pszFileName, WaveFileInfo* pInfo) {
  WaveFileInfo info;
  if (FileOutcome header = ReadWaveInfo(pszFileName, &info); !header) return header;
  if (!HoldsData(info) || !IsReadableLayout(info)) return FileOutcome::Refused("");
  if (std::min<std::int64_t>(info.iDataSize, info.iFileSize - info.iDataOffset) <
      info.format.nChannels * (info.format.wBitsPerSample / 8))
    return FileOutcome::Refused("");  // not a whole frame: Load finds no sound data
  if (pInfo) *pInfo = info;
  return FileOutcome::Done();
}
