#include "cli/StreamedWindowRhythm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cli/ExitCode.h"
#include "cli/OutputChoice.h"
#include "cli/RhythmResultFiles.h"
#include "cli/SoundFiles.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/StdinSpool.h"
#include "cli/StreamedPasses.h"
#include "cli/TConsoleProgressBar.h"
#include "cli/WaveBlocks.h"
#include "cli/WriteBack.h"
#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundMetadata.h"
#include "threads/PartsPool.h"
#include "threads/RunInParts.h"

namespace {

using streamed::kBlock;
using streamed::PassSource;
using Samples16 = streamed::SourceOf<std::int16_t>;

// The input file; or standard input, read from its pipe the first time (its bytes kept in the spool as
// they come, for a pass that has to read them again) and from the spool after.
class WaveFileSource : public Samples16 {
 public:
  // fnAtInputEnd runs once the pipe's sound has been read through, before the pass goes on: false stops it.
  WaveFileSource(const char* pszPath, bool bSecondOfTwo, StdinSpool* pGrowing = nullptr,
                 std::function<bool()> fnAtInputEnd = {})
      : m_pszPath(pszPath),
        m_bSecondOfTwo(bSecondOfTwo),
        m_pGrowing(pGrowing),
        m_pSpool(pGrowing),
        m_fnAtInputEnd(std::move(fnAtInputEnd)) {}
  // The passes after a sounding one read its values, never the input again.
  ~WaveFileSource() override {
    m_pBlocks.reset();
    if (m_pSpool) m_pSpool->Drop();
  }
  WaveFileSource(const WaveFileSource&) = delete;
  WaveFileSource& operator=(const WaveFileSource&) = delete;
  bool Restart() override {
    m_pBlocks = std::make_unique<WaveBlocks>();
    std::string sCause;
    const bool bOpen = m_pGrowing ? m_pBlocks->OpenGrowing(*m_pGrowing, m_bSecondOfTwo, sCause)
                                  : m_pBlocks->Open(m_pszPath, m_bSecondOfTwo, sCause);
    m_pGrowing = nullptr;
    if (bOpen) return true;
    Messages().FileErrorBox("Can not load ", m_pszPath, sCause);
    return false;
  }
  int Next(std::int16_t* const* ppOut, int nMax) override { return m_pBlocks->Next(ppOut[0], nMax); }
  bool Finished() override {
    if (!m_pBlocks->Failure()) {
      Messages().FileErrorBox("Can not load ", m_pszPath, m_pBlocks->Failure().sCause);
      return false;
    }
    const std::function<bool()> fnAtInputEnd = std::exchange(m_fnAtInputEnd, {});
    return !fnAtInputEnd || fnAtInputEnd();
  }

 private:
  const char* m_pszPath;
  bool m_bSecondOfTwo;
  StdinSpool* m_pGrowing;
  StdinSpool* m_pSpool;  // standard input's, given back when the source is done with
  std::function<bool()> m_fnAtInputEnd;
  std::unique_ptr<WaveBlocks> m_pBlocks;
};

// 16-bit samples as the doubles (integer values) the full-resolution passes take.
class DoublesFrom16 : public PassSource {
 public:
  explicit DoublesFrom16(std::unique_ptr<Samples16> pSource) : m_pSource(std::move(pSource)), m_Block(kBlock) {}
  bool Restart() override { return m_pSource->Restart(); }
  int Next(double* const* ppOut, int nMax) override {
    std::int16_t* p = m_Block.data();
    const int n = m_pSource->Next(&p, std::min(nMax, kBlock));
    std::copy(m_Block.begin(), m_Block.begin() + n, ppOut[0]);
    return n;
  }
  bool Finished() override { return m_pSource->Finished(); }

 private:
  std::unique_ptr<Samples16> m_pSource;
  std::vector<std::int16_t> m_Block;
};

// What the window's SetFromFloats makes of a pass's values, worked out as they are read back: the peak
// becomes 32767, each value truncated toward zero into 16 bits (the product of two floats is exact in
// double precision). A long read is made in parts side by side, each read from its place in the spool.
class Scaled16 : public Samples16 {
 public:
  Scaled16(streamed::SpooledPass pass, float fFactor, int nThreads)
      : m_Pass(std::move(pass)), m_dFactor(fFactor), m_nThreads(std::max(1, std::min(nThreads, kMostParts))) {}
  bool Restart() override {
    m_iAt = 0;
    if (FileOutcome rewound = m_Pass.pSpool->Rewind(); !rewound) {
      m_Failure = rewound;
      m_bFailed = true;
      return Finished();
    }
    return true;
  }
  int Next(std::int16_t* const* ppOut, int nMax) override {
    const int n = static_cast<int>(std::min<std::int64_t>(nMax, m_Pass.nFrames - m_iAt));
    if (n <= 0 || m_bFailed) return 0;
    if (m_Values.size() < static_cast<std::size_t>(n)) m_Values.resize(static_cast<std::size_t>(n));
    const int nParts = PartsFor(m_nThreads, n, kLeastPart);
    std::array<FileOutcome, kMostParts> outcomes;
    m_Parts.Run(nParts, n, [&](int iPart, int i0, int i1) {
      outcomes[iPart] = Convert(m_iAt + i0, i1 - i0, m_Values.data() + i0, ppOut[0] + i0);
    });
    for (int k = 0; k < nParts; ++k)
      if (!outcomes[k]) {
        m_Failure = outcomes[k];
        m_bFailed = true;
        return 0;
      }
    m_iAt += n;
    return n;
  }
  bool Finished() override {
    if (m_bFailed) streamed::SaySpoolFailure(m_Pass.sFolder, m_Failure);
    return !m_bFailed;
  }
  void LetGo() override { m_Pass.pSpool.reset(); }

 private:
  static constexpr int kMostParts = 4;
  static constexpr int kLeastPart = 1 << 16;

  // Frames [iFirst, iFirst + n) read into values, their mean removed, scaled into pOut.
  FileOutcome Convert(std::int64_t iFirst, int n, float* pValues, std::int16_t* pOut) const {
    if (FileOutcome read = m_Pass.pSpool->ReadAt(static_cast<std::uint64_t>(iFirst), pValues, n); !read)
      return read;
    if (m_Pass.residue[0]) {
      std::fill(pValues, pValues + n, 0.0f);
    } else {
      float fBefore = 0, fAfter = 0;
      RemoveMean(pValues, n, m_Pass.means[0], fBefore, fAfter);
    }
    for (int i = 0; i < n; ++i)
      pOut[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<double>(pValues[i]) * m_dFactor));
    return FileOutcome();
  }

  streamed::SpooledPass m_Pass;
  double m_dFactor;
  int m_nThreads;
  PartsPool m_Parts;
  std::vector<float> m_Values;
  std::int64_t m_iAt = 0;
  FileOutcome m_Failure;
  bool m_bFailed = false;
};

// The window's WAV file of the source's nFrames samples: its 44-byte header, then the samples.
// Samples written at once: few calls into the kernel, each of which costs about as much as copying a
// large block.
constexpr int kWriteBlock = 1 << 19;

// Up to nMax of the source's samples in the file's byte order into block, as many as it has; bytes is
// room for the swapped ones where the machine's order differs. Sets pBytes to what is to be written.
int FillWriteBlock(Samples16& source, int nMax, std::vector<std::int16_t>& block, std::vector<unsigned char>& bytes,
                   const void*& pBytes) {
  int nGot = 0;
  for (int n; nGot < nMax && (n = source.Next(std::array<std::int16_t*, 1>{block.data() + nGot}.data(),
                                              nMax - nGot)) > 0;)
    nGot += n;
  pBytes = block.data();  // little-endian already, as the file has them
  if constexpr (std::endian::native != std::endian::little) {
    for (int i = 0; i < nGot; ++i) {
      const std::uint16_t v = static_cast<std::uint16_t>(block[i]);
      bytes[2 * i] = static_cast<unsigned char>(v);
      bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    pBytes = bytes.data();
  }
  return nGot;
}

// The window's WAV file of the source's nFrames samples: its 44-byte header, then the samples. The next
// block is read back (and scaled) on another thread while one is written.
bool PutWindowWave(Samples16& source, int iRate, std::int64_t nFrames,
                   const std::function<bool(const void*, std::size_t)>& fnPut, TConsoleProgressBar* pBar,
                   bool& bShort) {
  WaveSignal format(nullptr);
  format.SetMonoFormat(iRate);
  unsigned char header[kWaveHeaderSize];
  BuildWaveHeader(format.GetFormat(), static_cast<int>(nFrames), header);
  if (!fnPut(header, sizeof header) || !source.Restart()) return false;
  const int nBlock = static_cast<int>(std::min<std::int64_t>(kWriteBlock, std::max<std::int64_t>(nFrames, 1)));
  std::vector<std::int16_t> blocks[2] = {std::vector<std::int16_t>(nBlock), std::vector<std::int16_t>(nBlock)};
  const std::size_t nSwapped = std::endian::native != std::endian::little ? 2 * static_cast<std::size_t>(nBlock) : 0;
  std::vector<unsigned char> bytes[2] = {std::vector<unsigned char>(nSwapped), std::vector<unsigned char>(nSwapped)};
  const void* pBytes[2] = {nullptr, nullptr};
  const auto wanted = [&](std::int64_t nFrom) {
    return static_cast<int>(std::min<std::int64_t>(nBlock, nFrames - nFrom));
  };
  std::int64_t nDone = 0;
  int n = nFrames > 0 ? FillWriteBlock(source, wanted(0), blocks[0], bytes[0], pBytes[0]) : 0;
  for (int k = 0; n > 0; k ^= 1) {
    const std::int64_t nNext = nDone + n;
    int nAfter = 0;
    const auto readNext = [&, k] {
      nAfter = nNext < nFrames ? FillWriteBlock(source, wanted(nNext), blocks[k ^ 1], bytes[k ^ 1], pBytes[k ^ 1]) : 0;
    };
    std::future<void> side;
    try {
      side = std::async(std::launch::async, readNext);
    } catch (const std::system_error&) {  // no thread to be had: read after the write
    }
    const bool bPut = fnPut(pBytes[k], 2 * static_cast<std::size_t>(n));
    if (side.valid())
      side.get();
    else if (bPut)
      readNext();
    if (!bPut) return false;
    nDone = nNext;
    streamed::ShowProgress(pBar, nDone, nFrames);
    n = nAfter;
  }
  bShort = nDone < nFrames;
  return source.Finished() && !bShort;
}

bool WriteWindowWave(const RhythmRun& run, const SeamlessCo& envelope, Samples16& source, int iRate,
                     std::int64_t nFrames, TConsoleProgressBar* pBar) {
  streamed::StartBar(pBar, "rhythm: writing");
  // Once the samples are out, the source lets go of its spool on another thread while the files are
  // committed (synced to disc).
  std::future<void> letGo;
  const auto startLetGo = [&] {
    try {
      letGo = std::async(std::launch::async, [&source] { source.LetGo(); });
    } catch (const std::system_error&) {  // no thread to be had: the spool goes at the end
    }
  };
  const bool bWritten = WriteRunFiles(run, envelope, [&](SafeFileWriter* pWriter, std::string& sReason) {
    bool bShort = false;
    if (pWriter) {
      WriteBack writeBack;
      writeBack.Follow(pWriter->Descriptor());
      const bool bOk = PutWindowWave(
          source, iRate, nFrames,
          [&, iWritten = off_t(0)](const void* p, std::size_t n) mutable {
            if (!pWriter->Write(p, n)) return false;
            writeBack.UpTo(iWritten += static_cast<off_t>(n));
            return true;
          },
          pBar, bShort);
      writeBack.Stop();
      if (bShort) sReason = "the input changed while it was read";
      if (bOk) startLetGo();
      return bOk;
    }
    if (!StandardOutputIsOpen()) return false;
    errno = 0;
    const bool bOk = PutWindowWave(
        source, iRate, nFrames,
        [](const void* p, std::size_t n) {
          std::cout.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
          return static_cast<bool>(std::cout);
        },
        pBar, bShort);
    if (bOk && std::cout.flush()) return true;
    if (!bShort) ReportCannotCreateStandardOutput(FileOutcome::FromErrno(errno));
    return false;
  });
  if (letGo.valid()) letGo.get();
  if (pBar) pBar->SetPosition(0);
  return bWritten;
}

}  // namespace

std::optional<int> RunRhythmStreamedWindow(RhythmRun& run, const ChannelRequest& channel, StdinSpool* pGrowing) {
  const char* pszPath = pGrowing ? pGrowing->Path().c_str() : run.sIn.c_str();
  std::string sWaveCause;
  if (!ForWaveReader(pszPath, channel, sWaveCause)) return std::nullopt;
  // The channel the dialog's answer keeps: the second of two when asked for, else the first.
  const bool bSecondOfTwo = channel.iChannel == 1;
  int iRate = 0;
  std::int64_t nFrames = 0;
  {
    WaveBlocks probe;
    std::string sCause;
    if (!(pGrowing ? probe.OpenGrowing(*pGrowing, bSecondOfTwo, sCause) : probe.Open(pszPath, bSecondOfTwo, sCause)))
      return std::nullopt;
    iRate = probe.Rate();
    nFrames = probe.Frames();
  }
  if (pGrowing) {
    // Read from the pipe only when the head has all the header the reader looks at.
    WaveFileInfo info;
    WaveReaderTakes(pszPath, &info);
    if (!HeaderWithinHead(pszPath, pGrowing->Size(), info.iDataOffset)) return std::nullopt;
  }

  SoundMetadata metadata;
  FollowInputDepth(DepthOfInput("pcm16"), run.output, run.settings.output);
  run.iInputRate = iRate;
  FollowInputRate(iRate, run.output);
  run.output.pMetadata = &metadata;
  if (!CheckSoundOutput(run.sOut, run.output, run.output.iRate ? run.output.iRate : iRate, 1)) return ecBadInput;
  const auto readMetadata = [&metadata, &run, pszPath, iRate] {
    std::string sUnread;
    SoundMetadataIo::Read(pszPath, metadata, sUnread);
    // Cue points and loops stay on their samples.
    if (run.output.iRate != 0)
      SoundMetadataIo::ScalePositions(metadata, static_cast<double>(run.output.iRate) / iRate);
  };
  // Tags and cue points may follow a piped sound: they are read once the pipe has given the rest.
  std::function<bool()> fnAtInputEnd;
  if (pGrowing && !run.output.IsWindowProgramWav())
    fnAtInputEnd = [pGrowing, readMetadata] {
      if (const FileOutcome filled = pGrowing->Fill(); !filled) {
        Messages().FileErrorBox("Can not load ", "standard input", filled.sCause);
        return false;
      }
      readMetadata();
      return true;
    };
  else
    readMetadata();

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  std::copy(run.settings.envelope.begin(), run.settings.envelope.end(), envelope.Data());
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  // The window's passes on 16 bits, for as long as a 16-bit result at peak level is what the next pass or
  // the output takes; a silent one leaves its source as it was.
  const std::int64_t nPasses = run.settings.iPasses;
  const std::int64_t nWindowPasses = run.output.eNormalize != Normalize::Peak ? 0
                                     : run.output.IsWindowProgramWav()        ? nPasses
                                                                              : nPasses - 1;
  std::unique_ptr<Samples16> pSource = std::make_unique<WaveFileSource>(pszPath, bSecondOfTwo, pGrowing, std::move(fnAtInputEnd));
  for (std::int64_t k = 1; k <= nWindowPasses; ++k) {
    const std::string sLabel = "rhythm " + std::to_string(k) + "/" + std::to_string(nPasses);
    streamed::StartBar(pBar, sLabel);
    streamed::SpooledPass pass;
    if (!streamed::SpoolPass(run, *pSource, 1, iRate, -1, envelope, nFrames, pBar, pass)) {
      if (pBar) pBar->SetPosition(0);
      return ecBadInput;
    }
    nFrames = pass.nFrames;
    const float fPeak = pass.peak.Peak();
    const float fFactor = 32767.0f / fPeak;
    if (fPeak == 0.0f || !std::isfinite(fFactor)) {
      streamed::SaySilent(k);
      continue;
    }
    pSource = std::make_unique<Scaled16>(std::move(pass), fFactor, run.settings.input.iThreads);
  }
  if (nWindowPasses == nPasses)
    return WriteWindowWave(run, envelope, *pSource, iRate, nFrames, pBar) ? ecOk : ecBadInput;
  return streamed::RunFullResolutionPasses(run, nWindowPasses + 1,
                                           std::make_unique<DoublesFrom16>(std::move(pSource)), 1, iRate, -1,
                                           nFrames, envelope, pBar);
}
