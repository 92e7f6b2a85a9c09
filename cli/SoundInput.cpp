#include "cli/SoundInput.h"

#include <cstdio>
#include <cstring>

#include "cli/SoundFiles.h"
#include "cli/TConsoleChannelChoice.h"
#include "cli/TConsoleMessages.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundFileReader.h"

namespace {

// Whether the file begins as a WAV file does (a RIFF, RIFX, RF64 or BW64 header of a WAVE form).
bool ClaimsToBeWav(const char* pszPath) {
  char head[12] = {};
  std::FILE* pFile = std::fopen(pszPath, "rb");
  if (!pFile) return false;
  const std::size_t n = std::fread(head, 1, sizeof head, pFile);
  std::fclose(pFile);
  if (n < sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  for (const char* pszMagic : {"RIFF", "RIFX", "RF64", "BW64"})
    if (std::memcmp(head, pszMagic, 4) == 0) return true;
  return false;
}

}  // namespace

void ReportCannotLoad(const char* pszPath, const std::string& sReason, const std::string& sWaveCause) {
  std::string sCause = sReason;
  if (sReason == "Format not recognised.")  // libsndfile's words for any format it does not know
    sCause = !sWaveCause.empty() && ClaimsToBeWav(pszPath) ? sWaveCause : "format not recognised";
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
    std::string sUnread;  // a file libsndfile cannot read has nothing it could carry
    SoundMetadataIo::Read(pszPath, sound.metadata, sUnread);
    std::string sWaveCause;
    const bool bWaveReader = ForWaveReader(pszPath, request, sWaveCause);
    if (bWaveReader) {
      TConsoleChannelChoice choice(request.iChannel == 1 ? 1 : 0);
      auto pSignal = std::make_unique<WaveSignal>(nullptr);
      if (!pSignal->Load(pszPath)) return false;
      sound.pSignal = std::move(pSignal);
      return true;
    }
    std::string sReason;
    const int nChannels = SoundFileReader::Channels(pszPath, sReason);
    const int iChannel =
        nChannels == 1 ? 0 : (request.eUse == ChannelUse::One ? request.iChannel : SoundFileReader::kAllChannels);
    SoundFileInfo info;
    if (nChannels == 0 || !SoundFileReader::Read(pszPath, iChannel, sound.planar, &info, sReason)) {
      ReportCannotLoad(pszPath, sReason, sWaveCause);
      return false;
    }
    sound.sSubtype = info.sSubtype;
    if (sound.planar.Channels() != info.nChannels) sound.metadata.channelMap.clear();  // channels dropped
    if (sound.planar.Frames() == 0) {  // as the WAV reader refuses an empty data chunk
      ReportCannotLoad(pszPath, "no sound data", "");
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
