#include "soundfile/SoundFileWriter.h"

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
      if (!f.Drain()) return -1;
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
      return f.Put(static_cast<const char*>(pData), static_cast<std::size_t>(n)) ? n : 0;
    };
    io.tell = [](void* p) -> sf_count_t { return static_cast<BufferedFd*>(p)->m_iPos; };
    return io;
  }

 private:
  static constexpr std::size_t kBufferBytes = 1 << 20;

  bool Put(const char* p, std::size_t n) {
    if (m_bFailed) return false;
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
    const char* p = buffer.data();
    std::size_t n = buffer.size();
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
    buffer.clear();
    return iErrno;
  }

  int m_iFd;
  std::vector<char> m_Buffer;
  std::vector<char> m_Spare;
  std::future<int> m_Pending;
  sf_count_t m_iPos = 0;  // libsndfile's position: where the bytes buffered so far end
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

}  // namespace

namespace SoundFileWriter {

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

bool Write(int iFd, const SoundFileLayout& layout, FrameSource& source, std::string& sReason) {
  const Container* pContainer = Find(layout.sContainer);
  if (!pContainer || layout.nChannels < 1 || layout.iRate < 1) {
    sReason = "no such output";
    return false;
  }
  const bool bFloat = pContainer->iFixedSubtype != 0 || layout.eDepth == SampleDepth::Float;
  SF_INFO info{};
  info.samplerate = layout.iRate;
  info.channels = layout.nChannels;
  const int iMajor = NeedsRf64(layout) ? SF_FORMAT_RF64 : pContainer->iMajor;
  info.format = iMajor | (pContainer->iFixedSubtype ? pContainer->iFixedSubtype : Subtype(layout.eDepth));
  if (!sf_format_check(&info)) {
    sReason = "libsndfile cannot write this rate, channel count and depth in " + layout.sContainer;
    return false;
  }
  BufferedFd buffered(iFd);
  SF_VIRTUAL_IO io = BufferedFd::Io();
  SNDFILE* pFile = sf_open_virtual(&io, SFM_WRITE, &info, &buffered);
  if (!pFile) {
    sReason = sf_strerror(nullptr);
    return false;
  }
  bool bOk = true;
  std::vector<std::int32_t> ints(bFloat ? 0 : static_cast<std::size_t>(kPieceFrames) * layout.nChannels);
  std::vector<float> floats(bFloat ? static_cast<std::size_t>(kPieceFrames) * layout.nChannels : 0);
  for (std::int64_t i = 0; bOk && i < layout.nFrames; i += kPieceFrames) {
    const int n = static_cast<int>(layout.nFrames - i < kPieceFrames ? layout.nFrames - i : kPieceFrames);
    sf_count_t nWritten = 0;
    if (bFloat) {
      source.FillFloat(i, n, floats.data());
      nWritten = sf_writef_float(pFile, floats.data(), n);
    } else {
      source.FillInt(i, n, ints.data());
      nWritten = sf_writef_int(pFile, ints.data(), n);
    }
    bOk = nWritten == n;
  }
  if (!bOk) sReason = buffered.Failed() ? std::strerror(buffered.Errno()) : sf_strerror(pFile);
  if ((sf_close(pFile) != 0 || !buffered.Drain()) && bOk) {
    bOk = false;
    sReason = buffered.Failed() ? std::strerror(buffered.Errno()) : "the file could not be finished";
  }
  return bOk;
}

}  // namespace SoundFileWriter
