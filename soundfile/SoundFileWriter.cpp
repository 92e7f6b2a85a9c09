#include "soundfile/SoundFileWriter.h"

#include "soundfile/FlacParts.h"
#include "soundfile/FramesAhead.h"
#include "soundfile/OggSerial.h"
#include "soundfile/SoundMetadataWrite.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace {

constexpr int kPieceFrames = 1 << 14;  // frames encoded per call
constexpr int kPackedPieceFrames = 1 << 16;
// A RIFF size field holds 32 bits; beyond it (with room for the header) a WAV becomes RF64.
constexpr std::int64_t kMaxRiffData = 0xFFFFFFFFLL - 1024;

struct Container {
  const char* pszName;
  int iMajor;
  int iFixedSubtype;  // the codec of containers without a depth, else 0
};

constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, 0},  {"flac", SF_FORMAT_FLAC, 0}, {"aiff", SF_FORMAT_AIFF, 0},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS}, {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"caf", SF_FORMAT_CAF, 0},  {"au", SF_FORMAT_AU, 0},
};

// libsndfile's writes through large buffers of our own: it writes a few kilobytes at a time, and a
// system call per few kilobytes costs more than the encoding of a WAV file. A full buffer is written by a
// helper thread while the next one fills (by the caller when no thread starts); seeks, reads and the end
// wait for it and write the rest, so libsndfile always sees the file it wrote.
class BufferedFd {
 public:
  explicit BufferedFd(int iFd) : m_iFd(iFd) {
    m_Buffer.reserve(kBufferBytes);
    m_Spare.reserve(kBufferBytes);
  }
  ~BufferedFd() { Drain(); }
  BufferedFd(const BufferedFd&) = delete;
  BufferedFd& operator=(const BufferedFd&) = delete;

  // Everything written so far is in the file (or the failure is noted).
  bool Drain() {
    Wait();
    if (!m_bFailed) Fail(WriteAll(m_Buffer));
    m_Buffer.clear();
    return !m_bFailed;
  }
  bool Failed() const { return m_bFailed; }
  // Ogg pages pass through serial before they are buffered.
  void SetOggSerial(OggPageSerial* pSerial) { m_pOgg = pSerial; }
  std::size_t OggPending() const { return m_pOgg ? m_pOgg->Pending() : 0; }
  int Errno() const { return m_iErrno; }

  static SF_VIRTUAL_IO Io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* p) -> sf_count_t {
      BufferedFd& f = *static_cast<BufferedFd*>(p);
      struct stat st;
      if (!f.Drain() || fstat(f.m_iFd, &st) != 0) return -1;
      return st.st_size;
    };
    io.seek = [](sf_count_t iOffset, int iWhence, void* p) -> sf_count_t {
      BufferedFd& f = *static_cast<BufferedFd*>(p);
      if (f.OggPending() != 0 || !f.Drain()) return -1;  // a page cut in two cannot be rewritten
      const off_t iAt = lseek(f.m_iFd, iOffset, iWhence);
      if (iAt >= 0) f.m_iPos = iAt;
      return iAt;
    };
    io.read = [](void* pData, sf_count_t n, void* p) -> sf_count_t {
      BufferedFd& f = *static_cast<BufferedFd*>(p);
      if (!f.Drain()) return 0;
      const ssize_t nRead = ::read(f.m_iFd, pData, static_cast<std::size_t>(n));
      if (nRead > 0) f.m_iPos += nRead;
      return nRead < 0 ? 0 : nRead;
    };
    io.write = [](const void* pData, sf_count_t n, void* p) -> sf_count_t {
      BufferedFd& f = *static_cast<BufferedFd*>(p);
      const char* pBytes = static_cast<const char*>(pData);
      if (!f.m_pOgg) return f.Put(pBytes, static_cast<std::size_t>(n)) ? n : 0;
      const auto put = [&f](const char* pPage, std::size_t nPage) { return f.Put(pPage, nPage); };
      return f.m_pOgg->Put(pBytes, static_cast<std::size_t>(n), put) ? n : 0;
    };
    io.tell = [](void* p) -> sf_count_t {
      const BufferedFd& f = *static_cast<BufferedFd*>(p);
      return f.m_iPos + static_cast<sf_count_t>(f.OggPending());
    };
    return io;
  }

 private:
  static constexpr std::size_t kBufferBytes = 1 << 20;
  // Pieces from this size on are written as they come: the calling thread has nothing else to do by then
  // (its samples are made ahead), and a copy and a thread for each buffer cost more than the write.
  static constexpr std::size_t kStraightBytes = 1 << 18;

  bool Put(const char* p, std::size_t n) {
    if (m_bFailed) return false;
    if (n >= kStraightBytes) {  // a large piece goes straight to the file, after what is buffered
      if (!Drain()) return false;
      Fail(WriteBytes(p, n));
      m_iPos += static_cast<sf_count_t>(n);
      return !m_bFailed;
    }
    if (m_Buffer.size() + n > kBufferBytes && !m_Buffer.empty()) {
      Wait();
      if (m_bFailed) return false;
      m_Buffer.swap(m_Spare);  // the full one goes to the helper, an empty one takes the next bytes
      try {
        m_Pending = std::async(std::launch::async, [this] { return WriteAll(m_Spare); });  // m_Spare is its own
      } catch (const std::system_error&) {  // no thread to be had: written here, the same bytes in order
        Fail(WriteAll(m_Spare));
      }
    }
    m_Buffer.insert(m_Buffer.end(), p, p + n);
    m_iPos += static_cast<sf_count_t>(n);
    return true;
  }

  void Wait() {
    if (m_Pending.valid()) Fail(m_Pending.get());
  }

  void Fail(int iErrno) {
    if (iErrno == 0 || m_bFailed) return;
    m_bFailed = true;
    m_iErrno = iErrno;
  }

  // The whole buffer into the file; 0, or the failure's errno. Runs on the helper thread for m_Spare
  // (touching nothing else of ours), or on the caller once the helper is done.
  int WriteAll(std::vector<char>& buffer) const {
    const int iErrno = WriteBytes(buffer.data(), buffer.size());
    buffer.clear();
    return iErrno;
  }

  int WriteBytes(const char* p, std::size_t n) const {
    int iErrno = 0;
    while (n > 0 && iErrno == 0) {
      const ssize_t nWritten = ::write(m_iFd, p, n);
      if (nWritten < 0 && errno == EINTR) continue;
      if (nWritten <= 0) {
        iErrno = nWritten < 0 ? errno : ENOSPC;
      } else {
        p += nWritten;
        n -= static_cast<std::size_t>(nWritten);
      }
    }
    return iErrno;
  }

  int m_iFd;
  std::vector<char> m_Buffer;
  std::vector<char> m_Spare;
  std::future<int> m_Pending;
  sf_count_t m_iPos = 0;  // where the bytes buffered so far end
  OggPageSerial* m_pOgg = nullptr;
  bool m_bFailed = false;
  int m_iErrno = 0;
};

const Container* Find(const std::string& sName) {
  for (const Container& c : kContainers)
    if (sName == c.pszName) return &c;
  return nullptr;
}

int Subtype(SampleDepth eDepth) {
  switch (eDepth) {
    case SampleDepth::Pcm16: return SF_FORMAT_PCM_16;
    case SampleDepth::Pcm24: return SF_FORMAT_PCM_24;
    case SampleDepth::Pcm32: return SF_FORMAT_PCM_32;
    case SampleDepth::Float: return SF_FORMAT_FLOAT;
  }
  return SF_FORMAT_PCM_16;
}

int BytesPerSample(SampleDepth eDepth) {
  return eDepth == SampleDepth::Pcm16 ? 2 : (eDepth == SampleDepth::Pcm24 ? 3 : 4);
}

// The format libsndfile is asked for, checked; false with the reason.
bool FormatOf(const SoundFileLayout& layout, SF_INFO& info, std::string& sReason) {
  const Container* pContainer = Find(layout.sContainer);
  if (!pContainer || layout.nChannels < 1 || layout.iRate < 1) {
    sReason = "no such output";
    return false;
  }
  info.samplerate = layout.iRate;
  info.channels = layout.nChannels;
  // A WAV keeps a channel map in the extensible header's channel mask.
  const bool bMap = layout.pMetadata && static_cast<int>(layout.pMetadata->channelMap.size()) == layout.nChannels;
  int iMajor = SoundFileWriter::NeedsRf64(layout) ? SF_FORMAT_RF64 : pContainer->iMajor;
  if (bMap && iMajor == SF_FORMAT_WAV) iMajor = SF_FORMAT_WAVEX;
  info.format = iMajor | (pContainer->iFixedSubtype ? pContainer->iFixedSubtype : Subtype(layout.eDepth));
  if (!sf_format_check(&info)) {
    sReason = "libsndfile cannot write this rate, channel count and depth in " + layout.sContainer;
    return false;
  }
  if (pContainer->iFixedSubtype == SF_FORMAT_OPUS && !SoundFileWriter::IsOpusRate(layout.iRate)) {
    sReason = "Opus takes the rates 8000, 12000, 16000, 24000 and 48000 only";
    return false;
  }
  return true;
}

// The bytes a sample takes in a WAV (or RF64) of little-endian integers, whose packing of a sample at
// 32-bit scale is its top bytes, low byte first; 0 for any other format.
int PackedBytes(int iFormat) {
  const int iMajor = iFormat & SF_FORMAT_TYPEMASK;
  if ((iMajor != SF_FORMAT_WAV && iMajor != SF_FORMAT_WAVEX && iMajor != SF_FORMAT_RF64) ||
      (iFormat & SF_FORMAT_ENDMASK) != 0)
    return 0;
  switch (iFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32: return 4;
    default: return 0;
  }
}

}  // namespace

namespace SoundFileWriter {

bool IsOpusRate(int iRate) {
  return iRate == 8000 || iRate == 12000 || iRate == 16000 || iRate == 24000 || iRate == 48000;
}


bool IsContainer(const std::string& sName) { return Find(sName) != nullptr; }

std::string ContainerOfPath(const std::string& sPath) {
  const std::size_t iDot = sPath.rfind('.');
  const std::size_t iSlash = sPath.rfind('/');
  if (iDot == std::string::npos || (iSlash != std::string::npos && iDot < iSlash)) return "";
  std::string sExt;
  for (char c : sPath.substr(iDot + 1)) sExt += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (sExt == "aif") sExt = "aiff";
  return IsContainer(sExt) ? sExt : "";
}

bool HasDepth(const std::string& sContainer) {
  const Container* p = Find(sContainer);
  return p && p->iFixedSubtype == 0;
}

bool HoldsDepth(const std::string& sContainer, SampleDepth eDepth) {
  if (sContainer == "flac") return eDepth == SampleDepth::Pcm16 || eDepth == SampleDepth::Pcm24;
  return IsContainer(sContainer);
}

bool NeedsRf64(const SoundFileLayout& layout) {
  return layout.sContainer == "wav" && layout.nFrames * layout.nChannels * BytesPerSample(layout.eDepth) > kMaxRiffData;
}

bool CanWrite(const SoundFileLayout& layout, std::string& sReason) {
  SF_INFO info{};
  if (!FormatOf(layout, info, sReason)) return false;
  // Some refusals come only when libsndfile opens the file (a rate a codec cannot take): it opens one that
  // keeps nothing.
  struct Nowhere {
    sf_count_t iPos = 0, iEnd = 0;
  } nowhere;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* p) -> sf_count_t { return static_cast<Nowhere*>(p)->iEnd; };
  io.seek = [](sf_count_t iOffset, int iWhence, void* p) -> sf_count_t {
    Nowhere& n = *static_cast<Nowhere*>(p);
    n.iPos = iWhence == SEEK_SET ? iOffset : (iWhence == SEEK_CUR ? n.iPos + iOffset : n.iEnd + iOffset);
    return n.iPos;
  };
  io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.write = [](const void*, sf_count_t nBytes, void* p) -> sf_count_t {
    Nowhere& n = *static_cast<Nowhere*>(p);
    n.iPos += nBytes;
    if (n.iPos > n.iEnd) n.iEnd = n.iPos;
    return nBytes;
  };
  io.tell = [](void* p) -> sf_count_t { return static_cast<Nowhere*>(p)->iPos; };
  SNDFILE* pFile = sf_open_virtual(&io, SFM_WRITE, &info, &nowhere);
  if (!pFile) {
    sReason = sf_strerror(nullptr);
    return false;
  }
  sf_close(pFile);
  return true;
}

bool Write(int iFd, const SoundFileLayout& layout, FrameSource& source, std::string& sReason) {
  SF_INFO info{};
  if (!FormatOf(layout, info, sReason)) return false;
  // A long FLAC output is encoded in parts side by side: libFLAC's one encoder would be the slowest step.
  if (const FlacPartsPlan plan = FlacParts::PlanFor(layout); FlacParts::Takes(layout, plan))
    return FlacParts::Write(iFd, layout, source, plan, sReason);
  const bool bFloat = (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 &&
                      (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_24 &&
                      (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_32;
  BufferedFd buffered(iFd);
  OggPageSerial oggSerial(layout.uStreamSerial);
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) buffered.SetOggSerial(&oggSerial);
  SF_VIRTUAL_IO io = BufferedFd::Io();
  SNDFILE* pFile = sf_open_virtual(&io, SFM_WRITE, &info, &buffered);
  if (!pFile) {
    sReason = sf_strerror(nullptr);
    return false;
  }
  // The PEAK chunk holds the time of writing.
  sf_command(pFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (layout.pMetadata) SoundMetadataIo::Apply(pFile, layout.nChannels, *layout.pMetadata);
  // A WAV's integer samples are packed ahead as libsndfile would pack them, and handed to it as they are.
  const int nPacked = PackedBytes(info.format);
  bool bOk = true;
  try {
    // The samples are made a few pieces ahead while libsndfile encodes; packed, in larger pieces (fewer
    // hand-overs), which changes nothing of the bytes.
    const int nPiece = nPacked > 0 ? kPackedPieceFrames : kPieceFrames;
    FramesAhead ahead(source, bFloat, layout.nChannels, layout.nFrames, nPiece, nPacked);
    for (std::int64_t i = 0, k = 0; bOk && i < layout.nFrames; i += nPiece, ++k) {
      const int n = static_cast<int>(layout.nFrames - i < nPiece ? layout.nFrames - i : nPiece);
      if (nPacked > 0) {
        const sf_count_t nBytes = static_cast<sf_count_t>(n) * layout.nChannels * nPacked;
        bOk = sf_write_raw(pFile, ahead.Bytes(k), nBytes) == nBytes;
        continue;
      }
      const sf_count_t nWritten =
          bFloat ? sf_writef_float(pFile, ahead.Floats(k), n) : sf_writef_int(pFile, ahead.Ints(k), n);
      bOk = nWritten == n;
    }
  } catch (...) {  // the source's (memory): the handle goes with the file the caller discards
    sf_close(pFile);
    throw;
  }
  if (!bOk) sReason = buffered.Failed() ? std::strerror(buffered.Errno()) : sf_strerror(pFile);
  if ((sf_close(pFile) != 0 || !buffered.Drain()) && bOk) {
    bOk = false;
    sReason = buffered.Failed() ? std::strerror(buffered.Errno()) : "the file could not be finished";
  }
  if (bOk && buffered.OggPending() != 0) {
    bOk = false;
    sReason = "the Ogg stream ends in a broken page";
  }
  return bOk;
}

}  // namespace SoundFileWriter
