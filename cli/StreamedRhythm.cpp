#include "cli/StreamedRhythm.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "cli/AddressSpaceLimit.h"
#include "cli/ExitCode.h"
#include "cli/OutputChoice.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/StdinSpool.h"
#include "cli/StreamedPasses.h"
#include "cli/TConsoleProgressBar.h"
#include "platform/TMessages.h"
#include "rhythm/SeamlessCo.h"
#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundMetadata.h"
#include "soundfile/SoundMetadataOpen.h"
#include "soundfile/StreamReadIo.h"

namespace {

using SoundFileReader::BlockReader;
using streamed::kBlock;
using streamed::PassSource;
using streamed::Planar;

// From this many threads on, an uncompressed input is decoded in parts side by side: one thread's
// decoding would hold up the pass.
constexpr int kReadPartsFrom = 8;
constexpr int kReadParts = 4;

class FileSource : public PassSource {
 public:
  FileSource(const char* pszPath, int iChannel, const std::string& sWaveCause, int nThreads = 1)
      : m_pszPath(pszPath), m_iChannel(iChannel), m_sWaveCause(sWaveCause),
        m_nReadParts(nThreads >= kReadPartsFrom && !AddressSpaceLimit::Set() ? kReadParts : 1) {}
  bool Restart() override {
    m_pReader = std::make_unique<BlockReader>();
    SoundFileReader::ReadFailure failure;
    if (m_pReader->Open(m_pszPath, m_iChannel, failure, m_nReadParts)) return true;
    ReportCannotLoad(m_pszPath, failure, m_sWaveCause);
    return false;
  }
  int Next(double* const* ppOut, int nMax) override { return m_pReader->Next(ppOut, nMax); }
  bool Finished() override {
    SoundFileReader::ReadFailure failure;
    if (m_pReader->Finished(failure)) return true;
    ReportCannotLoad(m_pszPath, failure, m_sWaveCause);
    return false;
  }

 private:
  const char* m_pszPath;
  int m_iChannel;
  std::string m_sWaveCause;
  int m_nReadParts;
  std::unique_ptr<BlockReader> m_pReader;
};

// Standard input, read once as a stream by the first pass. Its bytes stay in the spool until that pass
// is known to sound: a silent one leaves its source as it was, and the next pass reads the input again,
// then from the spool, as a file. The chunks after the sound are read once the stream has ended, before
// the output is written.
class StreamSource : public PassSource {
 public:
  struct Opened {
    StdinSpool* pSpool = nullptr;
    std::unique_ptr<StreamReadIo> pStream;
    std::unique_ptr<BlockReader> pReader;  // its first block taken: first
    int iChannel = 0;
    SoundMetadata* pMetadata = nullptr;                   // the header's, the output's
    std::function<void(SoundMetadata&)> fnFitMetadata;   // to the channels kept and the output's rate
  };
  StreamSource(Opened opened, Planar<double> first, int nFirst)
      : m_Opened(std::move(opened)), m_First(std::move(first)), m_nFirst(nFirst) {}
  ~StreamSource() override { m_Opened.pReader.reset(); }
  bool Restart() override {
    if (!m_bStarted) return m_bStarted = true;
    m_Opened.pReader.reset();
    m_Opened.pStream.reset();
    StdinSpool& spool = *m_Opened.pSpool;
    if (!spool.HoldsAll()) {
      Messages().FileErrorBox("Can not load ", spool.Path(),
                              "it can not be read again" + (spool.KeepFailure() ? std::string() : ": " +
                                                            spool.KeepFailure().sCause));
      return false;
    }
    m_pAgain = std::make_unique<FileSource>(spool.Path().c_str(), m_Opened.iChannel, "");
    return m_pAgain->Restart();
  }
  int Next(double* const* ppOut, int nMax) override {
    if (m_pAgain) return m_pAgain->Next(ppOut, nMax);
    if (m_iFirstAt < m_nFirst) {
      const int n = std::min(nMax, m_nFirst - m_iFirstAt);
      for (std::size_t ch = 0; ch < m_First.data.size(); ++ch)
        std::copy_n(m_First.data[ch].begin() + m_iFirstAt, n, ppOut[ch]);
      m_iFirstAt += n;
      return n;
    }
    return m_Opened.pReader->Next(ppOut, nMax);
  }
  bool Finished() override {
    if (m_pAgain) return m_pAgain->Finished();
    StdinSpool& spool = *m_Opened.pSpool;
    const std::string& sName = spool.Path();
    StreamReadIo& stream = *m_Opened.pStream;
    SoundFileReader::ReadFailure failure;
    // What follows the sound is kept in the spool (all of the input still, unless the pass sounds).
    spool.KeepOn();
    if (stream.Failed() ||
        !stream.Drain([&spool](std::int64_t iAt, char* p, std::size_t n) { return spool.ReadKept(iAt, p, n); })) {
      Messages().FileErrorBox("Can not load ", sName, spool.InputFailure().sCause);
      return false;
    }
    if (stream.SoughtBack()) {
      Messages().FileErrorBox("Can not load ", sName, "its decoder seeks back, which a pipe cannot; give it as a file");
      return false;
    }
    if (!m_Opened.pReader->Finished(failure)) {
      ReportCannotLoad(sName.c_str(), failure, "");
      return false;
    }
    return ReadChunksAfter(sName);
  }
  void PassSounds() override { m_Opened.pSpool->StopKeeping(); }

 private:
  // The metadata as the whole input has it: read again from the bytes kept (its head, its last bytes and
  // what followed the sound), which must hold all the header's parse reads; else the opening's, when it
  // saw the whole header.
  bool ReadChunksAfter(const std::string& sName) {
    StreamReadIo& stream = *m_Opened.pStream;
    KeptBytesIo kept(stream);
    SF_VIRTUAL_IO io = KeptBytesIo::Io();
    SoundMetadata whole;
    if (SoundMetadataIo::ReadVirtual(io, &kept, whole) && !kept.ReadUnkept()) {
      m_Opened.fnFitMetadata(whole);
      *m_Opened.pMetadata = std::move(whole);
    } else if (stream.CutShort()) {
      const FileOutcome& kept = m_Opened.pSpool->KeepFailure();
      Messages().FileErrorBox("Can not load ", sName,
                              "what follows its sound could not be kept" + (kept ? std::string() : ": " + kept.sCause));
      return false;
    }
    return true;
  }

  Opened m_Opened;
  Planar<double> m_First;  // the block taken to see that there is sound
  int m_nFirst;
  int m_iFirstAt = 0;
  bool m_bStarted = false;
  std::unique_ptr<FileSource> m_pAgain;  // the spool, for a pass after a silent one
};

// Whether the window's WAV reader may take the input (an 8- or 16-bit WAV of at most 4 bytes a frame):
// its route decides then, from the whole file.
bool WaveReaderMayTake(const std::vector<char>& head, int iFormat, int nChannels) {
  if (head.size() < 12 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) return false;
  bool bRiff = false;
  for (const char* pszMagic : {"RIFF", "RIFX", "RF64", "BW64"}) bRiff |= std::memcmp(head.data(), pszMagic, 4) == 0;
  const int iSubtype = iFormat & SF_FORMAT_SUBMASK;
  const int iBytes = iSubtype == SF_FORMAT_PCM_16 ? 2 : (iSubtype == SF_FORMAT_PCM_U8 || iSubtype == SF_FORMAT_PCM_S8);
  return bRiff && iBytes > 0 && nChannels * iBytes <= 4;
}

}  // namespace

std::optional<int> RunRhythmStreamed(RhythmRun& run, const ChannelRequest& channel) {
  const char* pszPath = run.sIn.c_str();
  std::string sWaveCause;
  if (ForWaveReader(pszPath, channel, sWaveCause)) return std::nullopt;
  SoundFileReader::ReadFailure failure;
  const int nFileChannels = SoundFileReader::Channels(pszPath, failure);
  if (nFileChannels == 0) return std::nullopt;
  const int iChannel = nFileChannels == 1 ? 0
                       : (channel.eUse == ChannelUse::One ? channel.iChannel : SoundFileReader::kAllChannels);
  int nChannels = 0, iRate = 0;
  std::string sSubtype;
  {
    BlockReader reader;
    if (!reader.Open(pszPath, iChannel, failure)) return std::nullopt;
    nChannels = reader.Channels();
    iRate = reader.Rate();
    sSubtype = reader.Info().sSubtype;
    Planar<double> in(nChannels);
    if (reader.Next(in.pointers.data(), kBlock) == 0) return std::nullopt;  // no sound: the other route says so
  }
  // Each over several channels draws for channel 1 after the whole of channel 0: the length comes first.
  const bool bEach = nChannels > 1 && channel.eUse == ChannelUse::Each;
  SoundFileInfo described;
  if (bEach && !SoundFileReader::ReadInfo(pszPath, described, failure)) return std::nullopt;

  SoundMetadata metadata;
  std::string sUnread;
  SoundMetadataIo::Read(pszPath, metadata, sUnread);
  if (nChannels != nFileChannels) metadata.channelMap.clear();  // channels dropped
  FollowInputDepth(DepthOfInput(sSubtype), run.output, run.settings.output);
  run.iInputRate = iRate;
  FollowInputRate(iRate, run.output);
  run.output.pMetadata = &metadata;
  if (!CheckSoundOutput(run.sOut, run.output, run.output.iRate ? run.output.iRate : iRate, nChannels))
    return ecBadInput;
  // Cue points and loops stay on their samples.
  if (run.output.iRate != 0) SoundMetadataIo::ScalePositions(metadata, static_cast<double>(run.output.iRate) / iRate);

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  std::copy(run.settings.envelope.begin(), run.settings.envelope.end(), envelope.Data());
  // Each pass reads the one before's values (kept as the whole-sound route keeps them: their means
  // removed, at full resolution); a silent pass leaves its source as it was.
  std::unique_ptr<PassSource> pSource =
      std::make_unique<FileSource>(pszPath, iChannel, sWaveCause, run.settings.input.iThreads);
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  if (pBar && !bEach) SoundFileReader::ReadInfo(pszPath, described, failure);  // the bar's length only
  return streamed::RunFullResolutionPasses(run, 1, std::move(pSource), nChannels, iRate,
                                           bEach ? described.nFrames : -1, described.nFrames, envelope, pBar);
}

std::optional<int> RunRhythmStreamedStdin(RhythmRun& run, const ChannelRequest& channel, StdinSpool& spool) {
  StreamSource::Opened opened;
  opened.pSpool = &spool;
  opened.pStream = std::make_unique<StreamReadIo>([&spool](char* p, std::size_t n) { return spool.ReadNext(p, n); });
  opened.pReader = std::make_unique<BlockReader>();
  auto pMetadata = std::make_unique<SoundMetadata>();
  int nFileChannels = 0;
  const auto pick = [&](int n) {
    nFileChannels = n;
    return n == 1 ? 0 : (channel.eUse == ChannelUse::One ? channel.iChannel : SoundFileReader::kAllChannels);
  };
  // Where the stream cannot be taken, the spool goes on to hold the whole input, for the routes over a
  // file: they read it and say why (unless the spool could not keep what was read).
  const auto decline = [&]() -> std::optional<int> {
    opened.pReader.reset();
    if (spool.HoldsAll()) return std::nullopt;
    Messages().FileErrorBox("Can not load ", "standard input", spool.KeepFailure().sCause);
    return ecBadInput;
  };
  SoundFileReader::ReadFailure failure;
  BlockReader& reader = *opened.pReader;
  if (!reader.Open(*opened.pStream, pick, failure, pMetadata.get())) return decline();
  // Each over several channels draws for channel 1 after the whole of channel 0: the length comes first.
  if (WaveReaderMayTake(opened.pStream->Head(), reader.Format(), nFileChannels) ||
      (channel.eUse == ChannelUse::Each && nFileChannels > 1))
    return decline();
  const int nChannels = reader.Channels(), iRate = reader.Rate();
  Planar<double> first(nChannels);
  const int nFirst = reader.Next(first.pointers.data(), kBlock);
  if (nFirst == 0) return decline();  // no sound: the other route says so
  const std::int64_t nClaimed = reader.ClaimedFrames();
  FollowInputDepth(DepthOfInput(reader.Info().sSubtype), run.output, run.settings.output);
  run.iInputRate = iRate;
  FollowInputRate(iRate, run.output);
  const int iOutRate = run.output.iRate;
  opened.fnFitMetadata = [nChannels, nFileChannels, iRate, iOutRate](SoundMetadata& metadata) {
    if (nChannels != nFileChannels) metadata.channelMap.clear();  // channels dropped
    // Cue points and loops stay on their samples.
    if (iOutRate != 0) SoundMetadataIo::ScalePositions(metadata, static_cast<double>(iOutRate) / iRate);
  };
  opened.fnFitMetadata(*pMetadata);
  run.output.pMetadata = pMetadata.get();
  if (!CheckSoundOutput(run.sOut, run.output, iOutRate ? iOutRate : iRate, nChannels)) return ecBadInput;

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  std::copy(run.settings.envelope.begin(), run.settings.envelope.end(), envelope.Data());
  opened.iChannel = nFileChannels == 1 ? 0 : pick(nFileChannels);
  opened.pMetadata = pMetadata.get();
  auto pSource = std::make_unique<StreamSource>(std::move(opened), std::move(first), nFirst);
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  return streamed::RunFullResolutionPasses(run, 1, std::move(pSource), nChannels, iRate, -1,
                                           std::max<std::int64_t>(nClaimed, 0), envelope, pBar);
}
