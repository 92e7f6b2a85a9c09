#include "soundfile/SoundFileReader.h"

#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/InputFile.h"
#include "soundfile/AiffRate.h"
#include "soundfile/BlocksAhead.h"
#include "soundfile/BufferedReadIo.h"
#include "soundfile/SoundFormatNames.h"
#include "soundfile/SoundMetadataOpen.h"
#include "soundfile/StreamReadIo.h"
#include "threads/PartsPool.h"

namespace {

using Failure = SoundFileReader::ReadFailure;

constexpr int kPieceFrames = 1 << 14;   // frames decoded per call
constexpr double kFullScale = 32768.0;  // libsndfile's normalised ±1.0 in 16-bit units, exactly
constexpr double kIntScale = 1.0 / 65536;  // libsndfile's 32-bit integers in 16-bit units, exactly
constexpr int kAheadBytes = 8 << 20;     // a block reader's frames decoded ahead
constexpr int kParts = 4;                  // readers of a long file side by side
constexpr int kPartedBlockFrames = 1 << 17;  // a block reader's frames decoded at once in parts
constexpr int kMostBlockParts = 8;
constexpr int kMinRate = 1, kMaxRate = 1000000;  // samples per second, as create makes them
constexpr const char* kRateCause = "its rate is not 1 to 1000000 samples per second";
constexpr const char* kChangedCause = "it changed while it was read";

bool Fail(Failure& failure, const std::string& sText, Failure::Kind eKind = Failure::Kind::Other) {
  failure.eKind = eKind;
  failure.sText = sText;
  return false;
}

// The input, opened once and never by name again: every decoder reads this one descriptor, each at its
// own offset, so that another file renamed over the name meanwhile changes nothing read.
class Input {
 public:
  explicit Input(const char* pszPath) : m_iFd(OpenInputFile(pszPath, m_Stat, m_sCause)) {}
  ~Input() {
    if (m_iFd >= 0) close(m_iFd);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  int Fd() const { return m_iFd; }
  std::int64_t Size() const { return m_Stat.st_size; }
  const std::string& Cause() const { return m_sCause; }
  // Whether the file's bytes are still those opened: nothing written and nothing cut off since.
  bool Unchanged() const {
    struct stat st;
    return fstat(m_iFd, &st) == 0 && st.st_size == m_Stat.st_size && st.st_mtim.tv_sec == m_Stat.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == m_Stat.st_mtim.tv_nsec;
  }

 private:
  struct stat m_Stat {};
  std::string m_sCause;
  int m_iFd;
};

// libsndfile's decoding of the input: its own reading state through a buffer of its own; or of a stream,
// read as it comes.
class Decoder {
 public:
  explicit Decoder(const Input& input) : m_pBuffered(std::make_unique<BufferedReadIo>(input.Fd())) {
    OpenThrough(BufferedReadIo::Io(), m_pBuffered.get());
  }
  explicit Decoder(StreamReadIo& stream) { OpenThrough(StreamReadIo::Io(), &stream); }
  ~Decoder() {
    if (m_pFile) sf_close(m_pFile);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  SNDFILE* File() const { return m_pFile; }
  const SF_INFO& Info() const { return m_Info; }
  bool Unrecognised() const { return m_bUnrecognised; }
  const std::string& Error() const { return m_sError; }
  // Whether it sees the file as other decodes it: the same layout, so the same frame size.
  bool SameAs(const SF_INFO& sf) const {
    return m_pFile && m_Info.channels == sf.channels && m_Info.format == sf.format &&
           m_Info.samplerate == sf.samplerate && m_Info.frames == sf.frames;
  }

 private:
  void OpenThrough(SF_VIRTUAL_IO io, void* pUser) {
    // libsndfile writes a failed open's cause into one place for the whole process: opens take turns,
    // and each takes its cause before the next.
    static std::mutex s_Opening;
    const std::lock_guard<std::mutex> lock(s_Opening);
    m_pFile = sf_open_virtual(&io, SFM_READ, &m_Info, pUser);
    if (!m_pFile) {
      m_bUnrecognised = sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
      const char* pszError = sf_strerror(nullptr);
      m_sError = pszError && *pszError ? pszError : "unreadable";
    }
  }

  SF_INFO m_Info{};
  std::unique_ptr<BufferedReadIo> m_pBuffered;
  SNDFILE* m_pFile = nullptr;
  bool m_bUnrecognised = false;
  std::string m_sError;
};

// The input's header decoded, or null with the failure: the system's cause, libsndfile's, or a rate no
// sound has.
std::unique_ptr<Decoder> Open(const Input& input, Failure& failure) {
  if (input.Fd() < 0) {
    Fail(failure, input.Cause());
    return nullptr;
  }
  double dRate = 0;
  auto pDecoder = std::make_unique<Decoder>(input);
  if (AiffRate::Read(input.Fd(), dRate) && !(dRate >= kMinRate && dRate <= kMaxRate)) {
    Fail(failure, kRateCause);
  } else if (!pDecoder->File()) {
    Fail(failure, pDecoder->Error(),
         pDecoder->Unrecognised() ? Failure::Kind::UnrecognisedFormat : Failure::Kind::Other);
  } else if (pDecoder->Info().channels <= 0) {
    Fail(failure, "no channels");
  } else if (pDecoder->Info().samplerate < kMinRate || pDecoder->Info().samplerate > kMaxRate) {
    Fail(failure, kRateCause);
  } else {
    return pDecoder;
  }
  return nullptr;
}

// fnPart(0) .. fnPart(nParts - 1), side by side: part 0 on this thread, the others on threads of their
// own as far as threads start (a process limit, or no memory for a stack), the rest here after part 0.
void RunParts(int nParts, const std::function<void(int iPart)>& fnPart) {
  std::vector<std::thread> threads;
  int iNotStarted = 1;
  try {
    threads.reserve(static_cast<std::size_t>(nParts));
    for (; iNotStarted < nParts; ++iNotStarted) threads.emplace_back(fnPart, iNotStarted);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  fnPart(0);
  for (int iPart = iNotStarted; iPart < nParts; ++iPart) fnPart(iPart);
  for (std::thread& thread : threads) thread.join();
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
  RunParts(4, [&](int) {
    for (std::uintptr_t u = uNext.fetch_add(kPart); u < uEnd; u = uNext.fetch_add(kPart))
      madvise(reinterpret_cast<void*>(u), std::min<std::uintptr_t>(kPart, uEnd - u), MADV_POPULATE_WRITE);
  });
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
    bFlac = iMajor == SF_FORMAT_FLAC;
  }
  bool IsPlain() const { return bPlain; }  // uncompressed: frame i lies at a known place
  bool IsFlac() const { return bFlac; }    // lossless: a decoder that seeks to frame i gives its very samples
  bool bInts = false;
  bool bPlain = false;
  bool bFlac = false;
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

int Channels(const char* pszPath, ReadFailure& failure) {
  const Input input(pszPath);
  const std::unique_ptr<Decoder> pDecoder = Open(input, failure);
  return pDecoder ? pDecoder->Info().channels : 0;
}

bool ReadInfo(const char* pszPath, SoundFileInfo& info, ReadFailure& failure) {
  const Input input(pszPath);
  std::unique_ptr<Decoder> pDecoder = Open(input, failure);
  if (!pDecoder) return false;
  const int nChannels = pDecoder->Info().channels;
  std::vector<float> piece(static_cast<std::size_t>(kPieceFrames) * nChannels);
  // A header's count whose last frame can be read is what a reader gets (libsndfile reads no further):
  // only a file that cannot say, or whose count lies, is decoded to its end.
  const sf_count_t nClaimed = pDecoder->Info().frames;
  SNDFILE* pFile = pDecoder->File();
  if (pDecoder->Info().seekable && nClaimed > 0 && nClaimed < SF_COUNT_MAX &&
      sf_seek(pFile, nClaimed - 1, SEEK_SET) == nClaimed - 1 && sf_readf_float(pFile, piece.data(), 1) == 1 &&
      sf_readf_float(pFile, piece.data(), 1) == 0) {
    if (!input.Unchanged()) return Fail(failure, kChangedCause);
    Describe(pDecoder->Info(), nClaimed, info);
    return true;
  }
  pDecoder = Open(input, failure);  // from the start, whatever the seek left
  if (!pDecoder) return false;
  std::int64_t nFrames = 0;
  for (;;) {
    const sf_count_t n = sf_readf_float(pDecoder->File(), piece.data(), kPieceFrames);
    if (n <= 0) break;
    nFrames += n;
  }
  if (!input.Unchanged()) return Fail(failure, kChangedCause);
  if (nFrames == 0) return Fail(failure, "no sound data");
  Describe(pDecoder->Info(), nFrames, info);
  return true;
}

bool Read(const char* pszPath, int iChannel, PlanarSound& sound, SoundFileInfo* pInfo, ReadFailure& failure,
          std::int64_t nMaxFrames, std::int64_t nPartsFrom) {
  const Input input(pszPath);
  const std::unique_ptr<Decoder> pDecoder = Open(input, failure);
  if (!pDecoder) return false;
  const SF_INFO& sf = pDecoder->Info();
  const int nChannels = sf.channels;
  if (iChannel != kAllChannels && (iChannel < 0 || iChannel >= nChannels))
    return Fail(failure, "it has " + std::to_string(nChannels) + (nChannels == 1 ? " channel" : " channels") +
                             ", no channel " + std::to_string(iChannel + 1));
  PlanarSound read;
  read.iRate = sf.samplerate;
  read.channels.resize(iChannel == kAllChannels ? static_cast<std::size_t>(nChannels) : 1);
  std::vector<int> kept;
  for (std::size_t k = 0; k < read.channels.size(); ++k)
    kept.push_back(iChannel == kAllChannels ? static_cast<int>(k) : iChannel);
  const Decoding decoding(sf);

  // The header's frame count may lie; a sample takes at least a byte of the file unless it is compressed.
  const std::int64_t nBound = input.Size() / nChannels + 1;
  const std::int64_t nClaimed = sf.frames > 0 ? std::min<std::int64_t>(sf.frames, nBound) : 0;
  std::int64_t nFrames = 0;
  bool bInParts = (decoding.IsPlain() || decoding.IsFlac()) && sf.seekable && nClaimed == sf.frames &&
                  nClaimed <= nMaxFrames && nClaimed >= std::max<std::int64_t>(nPartsFrom, kParts);
  if (bInParts) {
    // Uncompressed samples at known places, or FLAC's, which a decoder finds by seeking: parts of the file
    // decoded side by side, each by its own decoder of the one open file, straight into the arrays.
    // Uncompressed, a part that comes up short ends the sound there. FLAC's header may count other frames
    // than its stream holds, and a damaged frame may be skipped: unless every part is whole and the last
    // ends the stream, it is decoded again from the start in one go. A decoder that sees another layout
    // than the first (the file was rewritten) ends the read.
    for (std::vector<double>& channel : read.channels) {
      channel.reserve(static_cast<std::size_t>(nClaimed));
      Prefault(channel);
      channel.resize(static_cast<std::size_t>(nClaimed));
    }
    std::int64_t nGot[kParts] = {};
    std::atomic<bool> bOtherLayout{false}, bNoMemory{false}, bBeyondEnd{false};
    RunParts(kParts, [&](int iPart) {
      const std::int64_t i0 = nClaimed * iPart / kParts, i1 = nClaimed * (iPart + 1) / kParts;
      try {
        const Decoder own(input);
        if (!own.SameAs(sf)) {
          bOtherLayout = true;
          return;
        }
        if (sf_seek(own.File(), i0, SEEK_SET) != i0) return;
        Piece piece(decoding, nChannels);
        for (std::int64_t i = i0; i < i1;) {
          const sf_count_t n = piece.Decode(own.File(), std::min<std::int64_t>(kPieceFrames, i1 - i));
          if (n <= 0) break;
          for (std::size_t k = 0; k < kept.size(); ++k) piece.Scatter(n, kept[k], read.channels[k].data() + i);
          i += n;
          nGot[iPart] += n;
        }
        if (decoding.IsFlac() && iPart == kParts - 1 && nGot[iPart] == i1 - i0 && piece.Decode(own.File(), 1) > 0)
          bBeyondEnd = true;
      } catch (const std::bad_alloc&) {  // told on the calling thread, once every part is done
        bNoMemory = true;
      }
    });
    if (bNoMemory) throw std::bad_alloc();
    if (bOtherLayout) return Fail(failure, kChangedCause);
    for (int p = 0; p < kParts; ++p) {
      nFrames += nGot[p];
      if (nGot[p] < nClaimed * (p + 1) / kParts - nClaimed * p / kParts) break;
    }
    if (decoding.IsFlac() && (nFrames != nClaimed || bBeyondEnd)) {
      bInParts = false;
      nFrames = 0;
      for (std::vector<double>& channel : read.channels) channel.clear();
    } else {
      for (std::vector<double>& channel : read.channels) channel.resize(static_cast<std::size_t>(nFrames));
    }
  }
  if (!bInParts) {
    for (std::vector<double>& channel : read.channels) {
      channel.reserve(static_cast<std::size_t>(std::min(nClaimed, nMaxFrames)));
      Prefault(channel);
    }
    Piece piece(decoding, nChannels);
    std::vector<double> converted(kPieceFrames);
    for (;;) {
      const sf_count_t n = piece.Decode(pDecoder->File(), kPieceFrames);
      if (n <= 0) break;
      if (nFrames + n > nMaxFrames) return Fail(failure, "more than " + std::to_string(nMaxFrames) + " frames");
      // Appended from a small piece, so that the reserved arrays are written once, never cleared first.
      for (std::size_t k = 0; k < read.channels.size(); ++k) {
        piece.Scatter(n, kept[k], converted.data());
        read.channels[k].insert(read.channels[k].end(), converted.begin(), converted.begin() + n);
      }
      nFrames += n;
    }
  }
  if (!input.Unchanged()) return Fail(failure, kChangedCause);
  if (nFrames == 0) return Fail(failure, "no sound data");
  if (pInfo) Describe(sf, nFrames, *pInfo);
  sound = std::move(read);
  return true;
}

}  // namespace SoundFileReader

namespace SoundFileReader {

// Uncompressed blocks decoded in parts side by side, each part by a decoder of its own over the one open
// file that seeks to the part's first frame: the same frames as one decoder from the start, as far as the
// header's count goes, and a part that comes up short ends the sound there.
struct PartedBlocks {
  std::vector<std::unique_ptr<Decoder>> decoders;
  std::vector<std::unique_ptr<Piece>> pieces;
  std::vector<sf_count_t> at;  // where each decoder stands
  bool bEnded = false;
  PartsPool pool;
};

struct BlockReader::State {
  std::unique_ptr<Input> pInput;  // a file's; a stream has none
  std::unique_ptr<Decoder> pDecoder;
  std::unique_ptr<Decoding> pDecoding;
  std::unique_ptr<Piece> pPiece;
  std::vector<int> kept;
  SoundFileInfo info;
  std::int64_t nFrames = 0;    // given to the caller
  std::int64_t nDecoded = 0;   // by the maker of blocks
  std::atomic<bool> bTooLong{false};
  std::unique_ptr<PartedBlocks> pParted;
  std::unique_ptr<BlocksAhead> pAhead;  // first to go: it uses the rest
};

BlockReader::BlockReader() = default;
BlockReader::~BlockReader() = default;

namespace {

// Decoders for nParts parts of an uncompressed file's blocks, when its header's count can be taken at its
// word and every decoder sees what the first sees; else null.
std::unique_ptr<PartedBlocks> PartedFor(const BlockReader::State& state, int nParts) {
  const SF_INFO& sf = state.pDecoder->Info();
  nParts = std::min(nParts, kMostBlockParts);
  if (nParts < 2 || !state.pInput || !state.pDecoding->IsPlain() || !sf.seekable || sf.frames <= 0 ||
      sf.frames > state.pInput->Size() / sf.channels + 1)
    return nullptr;
  auto pParted = std::make_unique<PartedBlocks>();
  for (int p = 0; p < nParts; ++p) {
    pParted->decoders.push_back(std::make_unique<Decoder>(*state.pInput));
    if (!pParted->decoders.back()->SameAs(sf)) return nullptr;
    pParted->pieces.push_back(std::make_unique<Piece>(*state.pDecoding, sf.channels));
  }
  pParted->at.assign(static_cast<std::size_t>(nParts), 0);
  return pParted;
}

// Up to nMax frames from frame iFirst on in parts, channel k to ppOut[k]; how many.
int DecodeInParts(BlockReader::State& state, std::int64_t iFirst, double* const* ppOut, int nMax) {
  PartedBlocks& parted = *state.pParted;
  const int n = static_cast<int>(std::min<std::int64_t>(nMax, state.pDecoder->Info().frames - iFirst));
  if (parted.bEnded || n <= 0) return 0;
  const int nParts = static_cast<int>(parted.decoders.size());
  // What the parts share, behind one pointer: the part's function then needs no memory of its own on
  // this helper thread, where a failure could not be told.
  struct Call {
    BlockReader::State& state;
    std::int64_t iFirst;
    double* const* ppOut;
    int nGot[kMostBlockParts] = {};
  } call{state, iFirst, ppOut};
  parted.pool.Run(nParts, n, [pCall = &call](int iPart, int i0, int i1) {
    const BlockReader::State& st = pCall->state;
    PartedBlocks& parts = *st.pParted;
    SNDFILE* pFile = parts.decoders[iPart]->File();
    sf_count_t& at = parts.at[iPart];
    if (at != pCall->iFirst + i0) {
      at = sf_seek(pFile, pCall->iFirst + i0, SEEK_SET);
      if (at != pCall->iFirst + i0) return;
    }
    Piece& piece = *parts.pieces[iPart];
    for (int i = i0; i < i1;) {
      const sf_count_t nRead = piece.Decode(pFile, std::min(kPieceFrames, i1 - i));
      if (nRead <= 0) break;
      for (std::size_t k = 0; k < st.kept.size(); ++k) piece.Scatter(nRead, st.kept[k], pCall->ppOut[k] + i);
      i += static_cast<int>(nRead);
      at += nRead;
      pCall->nGot[iPart] += static_cast<int>(nRead);
    }
  });
  const int* nGot = call.nGot;
  int nDone = 0;
  for (int p = 0; p < nParts; ++p) {
    const auto begin = [&](int q) { return static_cast<int>(static_cast<std::int64_t>(n) * q / nParts); };
    const int nWanted = begin(p + 1) - begin(p);
    nDone += nGot[p];
    if (nGot[p] < nWanted) {
      parted.bEnded = true;
      break;
    }
  }
  return nDone;
}

// The decoding of channel iChannel (or every one) set going, on a helper thread, in nParts parts where
// the file allows; false with the reason.
bool Start(BlockReader::State& state, int iChannel, Failure& failure, int nParts = 1) {
  const SF_INFO& sf = state.pDecoder->Info();
  const int nChannels = sf.channels;
  if (iChannel != SoundFileReader::kAllChannels && (iChannel < 0 || iChannel >= nChannels))
    return Fail(failure, "it has " + std::to_string(nChannels) + (nChannels == 1 ? " channel" : " channels") +
                             ", no channel " + std::to_string(iChannel + 1));
  for (int k = 0; k < (iChannel == SoundFileReader::kAllChannels ? nChannels : 1); ++k)
    state.kept.push_back(iChannel == SoundFileReader::kAllChannels ? k : iChannel);
  state.pDecoding = std::make_unique<Decoding>(sf);
  state.pPiece = std::make_unique<Piece>(*state.pDecoding, nChannels);
  Describe(sf, 0, state.info);
  // Decoded ahead on a helper thread, while the caller works on the frames before: as far as a caller
  // that takes a few hundred thousand frames at once needs to find the next ones ready (in 8 MB).
  state.pParted = PartedFor(state, nParts);
  const int nKept = static_cast<int>(state.kept.size());
  const int nBlockFrames = state.pParted ? kPartedBlockFrames : kPieceFrames;
  const int nAhead = std::clamp(kAheadBytes / (nBlockFrames * nKept * static_cast<int>(sizeof(double))), 2, 32);
  state.pAhead = std::make_unique<BlocksAhead>(nKept, nBlockFrames, nAhead,
                                               [&state](double* const* ppOut, int nMax) -> int {
    if (state.bTooLong) return 0;
    const sf_count_t n = state.pParted ? DecodeInParts(state, state.nDecoded, ppOut, nMax)
                                       : state.pPiece->Decode(state.pDecoder->File(), nMax);
    if (n <= 0) return 0;
    if (state.nDecoded + n > SoundFileReader::kMaxFrames) {
      state.bTooLong = true;
      return 0;
    }
    if (!state.pParted)
      for (std::size_t k = 0; k < state.kept.size(); ++k) state.pPiece->Scatter(n, state.kept[k], ppOut[k]);
    state.nDecoded += n;
    return static_cast<int>(n);
  });
  return true;
}

}  // namespace

bool BlockReader::Open(const char* pszPath, int iChannel, ReadFailure& failure, int nParts) {
  auto pState = std::make_unique<State>();
  pState->pInput = std::make_unique<Input>(pszPath);
  pState->pDecoder = ::Open(*pState->pInput, failure);
  if (!pState->pDecoder || !Start(*pState, iChannel, failure, nParts)) return false;
  m_pState = std::move(pState);
  return true;
}

bool BlockReader::Open(StreamReadIo& stream, const std::function<int(int nFileChannels)>& fnChannel,
                       ReadFailure& failure, SoundMetadata* pMetadata) {
  auto pState = std::make_unique<State>();
  pState->pDecoder = std::make_unique<Decoder>(stream);
  const Decoder& decoder = *pState->pDecoder;
  double dRate = 0;
  if (!decoder.File())
    return Fail(failure, decoder.Error(),
                decoder.Unrecognised() ? Failure::Kind::UnrecognisedFormat : Failure::Kind::Other);
  if (decoder.Info().channels <= 0) return Fail(failure, "no channels");
  if ((AiffRate::Read(stream.Head(), dRate) && !(dRate >= kMinRate && dRate <= kMaxRate)) ||
      decoder.Info().samplerate < kMinRate || decoder.Info().samplerate > kMaxRate)
    return Fail(failure, kRateCause);
  if (pMetadata) SoundMetadataIo::ReadFrom(decoder.File(), decoder.Info().channels, *pMetadata);
  stream.EndOpening();
  if (!Start(*pState, fnChannel(decoder.Info().channels), failure)) return false;
  m_pState = std::move(pState);
  return true;
}

std::int64_t BlockReader::ClaimedFrames() const {
  const sf_count_t n = m_pState->pDecoder->Info().frames;
  return n > 0 && n < SF_COUNT_MAX ? n : -1;
}

int BlockReader::Format() const { return m_pState->pDecoder->Info().format; }

int BlockReader::Channels() const { return static_cast<int>(m_pState->kept.size()); }
int BlockReader::FileChannels() const { return m_pState->pDecoder->Info().channels; }
int BlockReader::Rate() const { return m_pState->pDecoder->Info().samplerate; }
const SoundFileInfo& BlockReader::Info() const { return m_pState->info; }

int BlockReader::Next(double* const* ppOut, int nMax) {
  State& state = *m_pState;
  const int n = state.pAhead->Next(ppOut, std::min(nMax, kPieceFrames));
  state.nFrames += n;
  state.info.nFrames = state.nFrames;
  return n;
}

bool BlockReader::Finished(ReadFailure& failure) const {
  const State& state = *m_pState;
  if (state.bTooLong) return Fail(failure, "more than " + std::to_string(kMaxFrames) + " frames");
  if (state.pInput && !state.pInput->Unchanged()) return Fail(failure, kChangedCause);
  if (state.nFrames == 0) return Fail(failure, "no sound data");
  return true;
}

}  // namespace SoundFileReader
