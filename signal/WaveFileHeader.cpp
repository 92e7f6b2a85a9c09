/*
 * Finds the format and the sample data in a WAV file, and builds the header of a file to be saved.
 * ReadWaveInfo opens the file and tries WalkChunks, which follows the chunk sizes; when that fails
 * it starts again with SearchHead, which looks for the tags byte by byte. Both pass the format
 * bytes to ParseFormat. ReadWaveHeader narrows the result to int for callers that need no cause of
 * failure. Numbers are assembled from single bytes, lowest first, so the host's byte order does
 * not matter.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/InputFile.h"
#include "signal/WaveFile.h"

namespace {

constexpr int kHeadSize = 8000;        // bytes searched for the tags when the chunk walk fails
constexpr int kFormatFieldsSize = 16;  // format tag .. bits per sample
constexpr int kExtensibleSize = 40;    // with cbSize, valid bits, channel mask and sub-format

// The integer PCM sub-format of an extensible format record.
constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift: as an int, a top byte of 128 or more shifted by 24 would
// not fit.
std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Format fields from the iSize bytes of a format chunk's contents (at least 16).
void ParseFormat(const unsigned char* p, int iSize, WaveFileInfo* pInfo) {
  WAVEFORMATEX& f = pInfo->format;
  f.wFormatTag = Get16(p);
  f.nChannels = Get16(p + 2);
  f.nSamplesPerSec = Get32(p + 4);
  f.nAvgBytesPerSec = Get32(p + 8);
  f.nBlockAlign = Get16(p + 12);
  f.wBitsPerSample = Get16(p + 14);
  f.cbSize = iSize >= 18 ? Get16(p + 16) : 0;
  // The sub-format starts at byte 24, after 18 bytes up to and including cbSize, 2 of valid bits
  // and 4 of channel mask; cbSize must cover the 22 bytes that follow it. iSize is tested first so
  // that memcmp stays within the bytes read.
  pInfo->bPcmSubFormat = f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && iSize >= kExtensibleSize &&
                         f.cbSize >= 22 && std::memcmp(p + 24, kPcmSubFormat, 16) == 0;
}

// Closes the stream, and the descriptor under it, on each way out of ReadWaveInfo. A copy would
// close it twice.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* pFile) : m_pFile(pFile) {}
  ~FileCloser() {
    if (m_pFile) std::fclose(m_pFile);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* m_pFile;
};

// The position is absolute, so earlier reads do not matter, and a short read counts as failure.
bool ReadAt(std::FILE* pFile, std::int64_t iPos, void* pBuffer, std::size_t nBytes) {
  return fseeko(pFile, static_cast<off_t>(iPos), SEEK_SET) == 0 &&
         std::fread(pBuffer, 1, nBytes, pFile) == nBytes;
}

// The RIFF chunk list: chunks of an 8-byte header (tag, size) and contents padded to an even size.
// True only when both chunks were found and are usable.
bool WalkChunks(std::FILE* pFile, WaveFileInfo* pInfo) {
  unsigned char head[12];
  if (!ReadAt(pFile, 0, head, sizeof head)) return false;
  // The RIFF size in bytes 4 to 7 is not consulted; the file's real size bounds the walk.
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;

  bool bFormat = false;
  bool bData = false;
  std::int64_t iPos = 12;
  while (!(bFormat && bData) && iPos + 8 <= pInfo->iFileSize) {
    unsigned char chunk[8];
    if (!ReadAt(pFile, iPos, chunk, sizeof chunk)) return false;
    const std::uint32_t nSize = Get32(chunk + 4);
    if (!bFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (nSize < kFormatFieldsSize) return false;
      unsigned char fields[kExtensibleSize];
      // A longer chunk is cut to what fields can hold, yet skipped by its full size below.
      const int iRead = nSize < kExtensibleSize ? static_cast<int>(nSize) : kExtensibleSize;
      if (!ReadAt(pFile, iPos + 8, fields, static_cast<std::size_t>(iRead))) return false;
      ParseFormat(fields, iRead, pInfo);
      bFormat = true;
    } else if (!bData && std::memcmp(chunk, "data", 4) == 0) {
      // A larger size would turn negative in iDataSize.
      if (nSize > static_cast<std::uint32_t>(INT32_MAX)) return false;
      pInfo->iDataOffset = iPos + 8;
      pInfo->iDataSize = static_cast<std::int32_t>(nSize);
      bData = true;
    }
    // Summed in 64 bits, so a size near 4 GiB cannot wrap and send the walk backwards. A format
    // chunk of 16 bytes at 12 puts the next header at 36; one of 17 bytes gets a padding byte and
    // puts it at 38.
    iPos += 8 + static_cast<std::int64_t>(nSize) + (nSize & 1);
  }
  return bFormat && bData;
}

// The byte search over the head of the file: the first occurrence of each tag, aligned or not.
bool SearchHead(std::FILE* pFile, WaveFileInfo* pInfo) {
  unsigned char head[kHeadSize];
  if (fseeko(pFile, 0, SEEK_SET) != 0) return false;
  const int n = static_cast<int>(std::fread(head, 1, sizeof head, pFile));
  // With fewer than 4 bytes, n - 4 would wrap to a large unsigned short and FindTag would run past
  // the bytes read.
  if (n < 8) return false;
  const char* pHead = reinterpret_cast<const char*>(head);
  const unsigned short nLength = static_cast<unsigned short>(n - 4);

  // FindTag returns the match plus 4, or 0, so p is the tag's own position, or -4 when there is
  // none.
  const int p = FindTag(pHead, "fmt ", nLength) - 4;
  if (p < 0 || p + 8 + kFormatFieldsSize > n) return false;
  const int iFormatBytes = n - (p + 8) < kExtensibleSize ? n - (p + 8) : kExtensibleSize;
  ParseFormat(head + p + 8, iFormatBytes, pInfo);

  const int q = FindTag(pHead, "data", nLength) - 4;
  if (q < 0 || q + 8 > n) return false;
  const std::int32_t iSize = static_cast<std::int32_t>(Get32(head + q + 4));
  if (iSize < 0) return false;
  pInfo->iDataOffset = q + 8;
  pInfo->iDataSize = iSize;
  return true;
}

}  // namespace

int FindTag(const char* buffer, const char* tag, unsigned short length) {
  for (int i = 0; i < length; ++i)
    if (std::memcmp(buffer + i, tag, 4) == 0) return i + 4;
  return 0;
}

FileOutcome ReadWaveInfo(const char* pszFileName, WaveFileInfo* pInfo) {
  if (!pszFileName || !*pszFileName) return FileOutcome::FromErrno(ENOENT);
  // Only regular files: opening a pipe or a device could block or never end.
  struct stat st;
  std::string sCause;
  const int iFd = OpenInputFile(pszFileName, st, sCause);
  if (iFd < 0) return FileOutcome::Refused(sCause);
  std::FILE* pFile = fdopen(iFd, "rb");
  if (!pFile) {
    // Taken before close, which may change errno. No stream owns the descriptor yet, so it is
    // closed by hand.
    const FileOutcome failure = FileOutcome::FromErrno(errno);
    close(iFd);
    return failure;
  }
  FileCloser closer(pFile);

  *pInfo = WaveFileInfo{};
  pInfo->iFileSize = st.st_size;
  if (WalkChunks(pFile, pInfo)) return FileOutcome::Done();
  *pInfo = WaveFileInfo{};
  // The reset drops whatever a failed walk had already filled in, and the file size with it.
  pInfo->iFileSize = st.st_size;
  if (SearchHead(pFile, pInfo)) return FileOutcome::Done();
  return FileOutcome::Refused("not a WAV file");
}

int ReadWaveHeader(const char* pszFileName, WAVEFORMATEX* format, int* dataOffset) {
  WaveFileInfo info;
  // An offset that does not fit an int counts as failure. An empty data chunk also gives 0, but
  // then format and dataOffset are filled.
  if (!ReadWaveInfo(pszFileName, &info) || info.iDataOffset > INT_MAX) return 0;
  *format = info.format;
  if (dataOffset) *dataOffset = static_cast<int>(info.iDataOffset);
  return info.iDataSize;
}

void BuildWaveHeader(const WAVEFORMATEX& format, int nSamples, unsigned char header[kWaveHeaderSize]) {
  static const unsigned char kTemplate[kWaveHeaderSize] = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  // The template fixes the format chunk's size at 16 and its tag at 1; format.wFormatTag is not
  // used.
  std::memcpy(header, kTemplate, kWaveHeaderSize);
  const std::uint32_t nDataSize = static_cast<std::uint32_t>(nSamples) * (format.wBitsPerSample / 8u);
  const std::uint16_t nBlockAlign =
      static_cast<std::uint16_t>(format.nChannels * (format.wBitsPerSample / 8));
  // The RIFF size leaves out the first 8 of the 44 header bytes. For 1000 mono 16-bit samples at
  // 44100 Hz, nDataSize is 2000, this field 2036, the block alignment 2 and the byte rate 88200.
  Put32(header + 4, nDataSize + 36);
  Put16(header + 22, format.nChannels);
  Put32(header + 24, format.nSamplesPerSec);
  Put32(header + 28, static_cast<std::uint32_t>(nBlockAlign) * format.nSamplesPerSec);
  Put16(header + 32, nBlockAlign);
  Put16(header + 34, format.wBitsPerSample);
  Put32(header + 40, nDataSize);
}
