#include "cli/SoundInput.h"

#include "cli/SoundFiles.h"
#include "cli/TConsoleChannelChoice.h"
#include "cli/TConsoleMessages.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundFileReader.h"

void ReportCannotLoad(const char* pszPath, const SoundFileReader::ReadFailure& failure, const std::string& sWaveCause) {
  const bool bUnrecognised = failure.eKind == SoundFileReader::ReadFailure::Kind::UnrecognisedFormat;
  const std::string sCause = bUnrecognised && !sWaveCause.empty() ? sWaveCause : failure.sText;
  Messages().FileErrorBox("Can not load ", pszPath, sCause);
}

namespace {

// Whether the WAV reader takes the file and can keep the channel asked for: it picks left or right of a
// two-channel file, and the first channel of any other.
bool ForWaveReader(const char* pszPath, const ChannelRequest& request, std::string& sWaveCause) {
  WaveFileInfo info;
  const FileOutcome taken = WaveReaderTakes(pszPath, &info);
  sWaveCause = taken.sCause;
  if (!taken) return false;
  const int nChannels = info.format.nChannels;
  if (nChannels == 1) return true;
  if (request.eUse != ChannelUse::One) return false;
  return request.bWord || (nChannels == 2 && request.iChannel <= 1) || request.iChannel == 0;
}

}  // namespace

bool LoadInputSound(const std::string& sIn, TConsoleMessages& messages, const ChannelRequest& request,
                    InputSound& sound) {
  return WithSoundFile(sIn, messages, [&](const char* pszPath) {
    std::string sWaveCause;
    const bool bWaveReader = ForWaveReader(pszPath, request, sWaveCause);
    if (bWaveReader) {
      TConsoleChannelChoice choice(request.iChannel == 1 ? 1 : 0);
      auto pSignal = std::make_unique<WaveSignal>(nullptr);
      if (!pSignal->Load(pszPath)) return false;
      sound.pSignal = std::move(pSignal);
      return true;
    }
    SoundFileReader::ReadFailure failure;
    const int nChannels = SoundFileReader::Channels(pszPath, failure);
    const int iChannel =
        nChannels == 1 ? 0 : (request.eUse == ChannelUse::One ? request.iChannel : SoundFileReader::kAllChannels);
    if (nChannels == 0 || !SoundFileReader::Read(pszPath, iChannel, sound.planar, nullptr, failure)) {
      ReportCannotLoad(pszPath, failure, sWaveCause);
      return false;
    }
    return true;
  });
}

PlanarSound PlanarFromSignal(WaveSignal& signal) {
  PlanarSound sound;
  sound.iRate = signal.GetSampleRate();
  const std::int16_t* p = signal.GetData(0);
  sound.channels.emplace_back(p, p + signal.GetLength());
  return sound;
}
