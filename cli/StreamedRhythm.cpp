#include "cli/StreamedRhythm.h"

#include <algorithm>
#include <memory>
#include <string>

#include "cli/ExitCode.h"
#include "cli/OutputChoice.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/StreamedPasses.h"
#include "cli/TConsoleProgressBar.h"
#include "rhythm/SeamlessCo.h"
#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundMetadata.h"

namespace {

using SoundFileReader::BlockReader;
using streamed::kBlock;
using streamed::PassSource;
using streamed::Planar;

class FileSource : public PassSource {
 public:
  FileSource(const char* pszPath, int iChannel, const std::string& sWaveCause)
      : m_pszPath(pszPath), m_iChannel(iChannel), m_sWaveCause(sWaveCause) {}
  bool Restart() override {
    m_pReader = std::make_unique<BlockReader>();
    SoundFileReader::ReadFailure failure;
    if (m_pReader->Open(m_pszPath, m_iChannel, failure)) return true;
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
  std::unique_ptr<BlockReader> m_pReader;
};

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
  std::unique_ptr<PassSource> pSource = std::make_unique<FileSource>(pszPath, iChannel, sWaveCause);
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  if (pBar && !bEach) SoundFileReader::ReadInfo(pszPath, described, failure);  // the bar's length only
  return streamed::RunFullResolutionPasses(run, 1, std::move(pSource), nChannels, iRate,
                                           bEach ? described.nFrames : -1, described.nFrames, envelope, pBar);
}
