#include "soundfile/SoundFileReader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "soundfile/BufferedReadIo.h"
#include "soundfile/SoundFormatNames.h"

namespace {

constexpr int kPieceFrames = 1 << 14;   // frames decoded per call
constexpr double kFullScale = 32768.0;  // libsndfile's normalised ±1.0 in 16-bit units, exactly
constexpr double kIntScale = 1.0 / 65536;  // libsndfile's 32-bit integers in 16-bit units, exactly
constexpr std::int64_t kParallelFrames = 1 << 20;  // shorter files are read by one thread

// An open file, closed at the end of the scope. The file is opened here, so that a file that cannot be
// opened says why in the system's words.
class OpenSound {
 public:
  explicit OpenSound(const char* pszPath) {
    const int iFd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
      m_iErrno = errno;
      return;
    }
    struct stat st;
    if (fstat(iFd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder, a device or a pipe: nothing to seek in
      m_bNotRegular = true;
      close(iFd);
      return;
    }
    m_iFd = iFd;
    m_pIo = std::make_unique<BufferedReadIo>(iFd);
    SF_VIRTUAL_IO io = BufferedReadIo::Io();
    m_pFile = sf_open_virtual(&io, SFM_READ, &m_Info, m_pIo.get());
  }
  ~OpenSound() {
    if (m_pFile) sf_close(m_pFile);
    if (m_iFd >= 0) close(m_iFd);
  }
  OpenSound(const OpenSound&) = delete;
  OpenSound& operator=(const OpenSound&) = delete;

  SNDFILE* File() const { return m_pFile; }
  const SF_INFO& Info() const { return m_Info; }
  int OpenError() const { return m_iErrno; }
  bool NotRegular() const { return m_bNotRegular; }

 private:
  SF_INFO m_Info{};
  std::unique_ptr<BufferedReadIo> m_pIo;
  SNDFILE* m_pFile = nullptr;
  int m_iFd = -1;
  int m_iErrno = 0;
  bool m_bNotRegular = false;
};

bool Opened(const OpenSound& sound, std::string& sReason) {
  if (sound.File() && sound.Info().channels > 0 && sound.Info().samplerate > 0) return true;
  if (sound.OpenError() != 0) {
    sReason = std::strerror(sound.OpenError());
    return false;
  }
  if (sound.NotRegular()) {
    sReason = "not a regular file";
    return false;
  }
  const char* pszError = sf_strerror(sound.File());
  sReason = sound.File() ? "no channels or no rate" : (pszError && *pszError ? pszError : "unreadable");
  return false;
}

// Large arrays are filled once, front to back. Their pages are made ready beforehand by the kernel, a
// part per thread, rather than one fault at a time as the samples arrive (a no-op where the kernel does
// not know the advice).
void Prefault(const std::vector<double>& channel) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kPart = 32u << 20;
  const std::uintptr_t uBegin = (reinterpret_cast<std::uintptr_t>(channel.data()) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t uEnd = reinterpret_cast<std::uintptr_t>(channel.data() + channel.capacity()) & ~(kPage - 1);
  if (uEnd <= uBegin + 2 * kPart) return;
  std::atomic<std::uintptr_t> uNext{uBegin};
  const auto work = [&] {
    for (std::uintptr_t u = uNext.fetch_add(kPart); u < uEnd; u = uNext.fetch_add(kPart))
      madvise(reinterpret_cast<void*>(u), std::min<std::uintptr_t>(kPart, uEnd - u), MADV_POPULATE_WRITE);
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < 4; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

// How a file's samples are decoded: integer codings as integers at 32-bit scale (a shift in libsndfile),
// scaled here exactly (s × 2^-16 is s / 2^31 × 32768); the others as doubles.
struct Decoding {
  explicit Decoding(const SF_INFO& sf) {
    const int iSubtype = sf.format & SF_FORMAT_SUBMASK;
    const int iMajor = sf.format & SF_FORMAT_TYPEMASK;
    bInts = iSubtype == SF_FORMAT_PCM_S8 || iSubtype == SF_FORMAT_PCM_U8 || iSubtype == SF_FORMAT_PCM_16 ||
            iSubtype == SF_FORMAT_PCM_24 || iSubtype == SF_FORMAT_PCM_32;
    const bool bFloats = iSubtype == SF_FORMAT_FLOAT || iSubtype == SF_FORMAT_DOUBLE;
    bPlain = (bInts || bFloats) && iMajor != SF_FORMAT_FLAC && iMajor != SF_FORMAT_OGG && iMajor != SF_FORMAT_MPEG;
  }
  bool IsPlain() const { return bPlain; }  // uncompressed: frame i lies at a known place
  bool bInts = false;
  bool bPlain = false;
};

// One piece of interleaved frames as decoded, and its channels in 16-bit units.
class Piece {
 public:
  Piece(const Decoding& decoding, int nChannels) : m_bInts(decoding.bInts), m_nChannels(nChannels) {
    (m_bInts ? m_Ints.resize(static_cast<std::size_t>(kPieceFrames) * nChannels)
             : m_Doubles.resize(static_cast<std::size_t>(kPieceFrames) * nChannels));
  }
  sf_count_t Decode(SNDFILE* pFile, sf_count_t nMax) {
    return m_bInts ? sf_readf_int(pFile, m_Ints.data(), nMax) : sf_readf_double(pFile, m_Doubles.data(), nMax);
  }
  void Scatter(sf_count_t n, int iChannel, double* pOut) const {
    if (m_bInts) {
      const std::int32_t* p = m_Ints.data() + iChannel;
      for (sf_count_t i = 0; i < n; ++i, p += m_nChannels) pOut[i] = *p * kIntScale;
    } else {
      const double* p = m_Doubles.data() + iChannel;
      for (sf_count_t i = 0; i < n; ++i, p += m_nChannels) pOut[i] = *p * kFullScale;
    }
  }

 private:
  bool m_bInts;
  int m_nChannels;
  std::vector<std::int32_t> m_Ints;
  std::vector<double> m_Doubles;
};

void Describe(const SF_INFO& sf, std::int64_t nFrames, SoundFileInfo& info) {
  info.sFormat = SoundFormatNames::Container(sf.format);
  info.sSubtype = SoundFormatNames::Subtype(sf.format);
  info.nBits = SoundFormatNames::Bits(sf.format);
  info.nChannels = sf.channels;
  info.iRate = sf.samplerate;
  info.nFrames = nFrames;
}

}  // namespace

namespace SoundFileReader {

int Channels(const char* pszPath, std::string& sReason) {
  OpenSound sound(pszPath);
  return Opened(sound, sReason) ? sound.Info().channels : 0;
}

bool ReadInfo(const char* pszPath, SoundFileInfo& info, std::string& sReason) {
  OpenSound sound(pszPath);
  if (!Opened(sound, sReason)) return false;
  const int nChannels = sound.Info().channels;
  std::vector<float> piece(static_cast<std::size_t>(kPieceFrames) * nChannels);
  // A header's count whose last frame can be read is what a reader gets (libsndfile reads no further):
  // only a file that cannot say, or whose count lies, is decoded to its end.
  const sf_count_t nClaimed = sound.Info().frames;
  if (sound.Info().seekable && nClaimed > 0 && nClaimed < SF_COUNT_MAX &&
      sf_seek(sound.File(), nClaimed - 1, SEEK_SET) == nClaimed - 1 &&
      sf_readf_float(sound.File(), piece.data(), 1) == 1 && sf_readf_float(sound.File(), piece.data(), 1) == 0) {
    Describe(sound.Info(), nClaimed, info);
    return true;
  }
  OpenSound again(pszPath);  // from the start, whatever the seek left
  if (!Opened(again, sReason)) return false;
  std::int64_t nFrames = 0;
  for (;;) {
    const sf_count_t n = sf_readf_float(again.File(), piece.data(), kPieceFrames);
    if (n <= 0) break;
    nFrames += n;
  }
  Describe(sound.Info(), nFrames, info);
  return true;
}

bool Read(const char* pszPath, int iChannel, PlanarSound& sound, SoundFileInfo* pInfo, std::string& sReason,
          std::int64_t nMaxFrames) {
  OpenSound file(pszPath);
  if (!Opened(file, sReason)) return false;
  const SF_INFO& sf = file.Info();
  const int nChannels = sf.channels;
  if (iChannel != kAllChannels && (iChannel < 0 || iChannel >= nChannels)) {
    sReason = "it has " + std::to_string(nChannels) + (nChannels == 1 ? " channel" : " channels") +
              ", no channel " + std::to_string(iChannel + 1);
    return false;
  }
  PlanarSound read;
  read.iRate = sf.samplerate;
  read.channels.resize(iChannel == kAllChannels ? static_cast<std::size_t>(nChannels) : 1);
  std::vector<int> kept;
  for (std::size_t k = 0; k < read.channels.size(); ++k)
    kept.push_back(iChannel == kAllChannels ? static_cast<int>(k) : iChannel);
  const Decoding decoding(sf);

  // The header's frame count may lie; a sample takes at least a byte of the file unless it is compressed.
  struct stat st;
  const std::int64_t nBound =
      stat(pszPath, &st) == 0 ? static_cast<std::int64_t>(st.st_size) / nChannels + 1 : 0;
  const std::int64_t nClaimed = sf.frames > 0 ? std::min<std::int64_t>(sf.frames, nBound) : 0;
  std::int64_t nFrames = 0;
  if (decoding.IsPlain() && sf.seekable && nClaimed == sf.frames && nClaimed <= nMaxFrames &&
      nClaimed >= kParallelFrames) {
    // Uncompressed samples at known places: parts of the file decoded side by side, each by its own
    // reader, straight into the arrays. A part that comes up short ends the sound there.
    for (std::vector<double>& channel : read.channels) {
      channel.reserve(static_cast<std::size_t>(nClaimed));
      Prefault(channel);
      channel.resize(static_cast<std::size_t>(nClaimed));
    }
    constexpr int kParts = 4;
    std::int64_t nGot[kParts] = {};
    const auto part = [&](int iPart) {
      const std::int64_t i0 = nClaimed * iPart / kParts, i1 = nClaimed * (iPart + 1) / kParts;
      OpenSound own(pszPath);
      if (!own.File() || sf_seek(own.File(), i0, SEEK_SET) != i0) return;
      std::vector<double*> dst(read.channels.size());
      Piece piece(decoding, nChannels);
      for (std::int64_t i = i0; i < i1;) {
        const sf_count_t n = piece.Decode(own.File(), std::min<std::int64_t>(kPieceFrames, i1 - i));
        if (n <= 0) break;
        for (std::size_t k = 0; k < dst.size(); ++k) piece.Scatter(n, kept[k], read.channels[k].data() + i);
        i += n;
        nGot[iPart] += n;
      }
    };
    std::vector<std::thread> threads;
    for (int p = 1; p < kParts; ++p) threads.emplace_back(part, p);
    part(0);
    for (std::thread& t : threads) t.join();
    for (int p = 0; p < kParts; ++p) {
      nFrames += nGot[p];
      if (nGot[p] < nClaimed * (p + 1) / kParts - nClaimed * p / kParts) break;
    }
    for (std::vector<double>& channel : read.channels) channel.resize(static_cast<std::size_t>(nFrames));
  } else {
    for (std::vector<double>& channel : read.channels) {
      channel.reserve(static_cast<std::size_t>(std::min(nClaimed, nMaxFrames)));
      Prefault(channel);
    }
    Piece piece(decoding, nChannels);
    std::vector<double> converted(kPieceFrames);
    for (;;) {
      const sf_count_t n = piece.Decode(file.File(), kPieceFrames);
      if (n <= 0) break;
      if (nFrames + n > nMaxFrames) {
        sReason = "more than " + std::to_string(nMaxFrames) + " frames";
        return false;
      }
      // Appended from a small piece, so that the reserved arrays are written once, never cleared first.
      for (std::size_t k = 0; k < read.channels.size(); ++k) {
        piece.Scatter(n, kept[k], converted.data());
        read.channels[k].insert(read.channels[k].end(), converted.begin(), converted.begin() + n);
      }
      nFrames += n;
    }
  }
  if (pInfo) Describe(sf, nFrames, *pInfo);
  sound = std::move(read);
  return true;
}

}  // namespace SoundFileReader
