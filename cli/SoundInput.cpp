/*
 * Reads an input sound by one of two routes and reports why when neither works. LoadInputSound
 * first collects the metadata, then lets ForWaveReader choose: either a WaveSignal loads the file,
 * or SoundFileReader fills the planar sound. The cause ForWaveReader gives for declining is kept
 * until the end, since ReportCannotLoad may need it for a file that libsndfile does not recognise
 * either.
 */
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
  // The form type stands at byte 8, after the four-byte magic and the four-byte size; a file
  // shorter than 12 bytes is no WAV.
  if (n < sizeof head || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  for (const char* pszMagic : {"RIFF", "RIFX", "RF64", "BW64"})
    if (std::memcmp(head, pszMagic, 4) == 0) return true;
  return false;
}

}  // namespace

// Only a regular file the reader opened can be of an unknown format, so the look at its head cannot block.
void ReportCannotLoad(const char* pszPath, const SoundFileReader::ReadFailure& failure, const std::string& sWaveCause) {
  std::string sCause = failure.sText;
  if (failure.eKind == SoundFileReader::ReadFailure::Kind::UnrecognisedFormat)
    sCause = !sWaveCause.empty() && ClaimsToBeWav(pszPath) ? sWaveCause : "format not recognised";
  Messages().FileErrorBox("Can not load ", pszPath, sCause);
}

bool ForWaveReader(const char* pszPath, const ChannelRequest& request, std::string& sWaveCause) {
  WaveFileInfo info;
  const FileOutcome taken = WaveReaderTakes(pszPath, &info);
  // Copied before the test, so that the caller has the cause when the answer is false.
  sWaveCause = taken.sCause;
  if (!taken) return false;
  const int nChannels = info.format.nChannels;
  if (nChannels == 1) return true;
  if (request.eUse != ChannelUse::One) return false;
  // Without bWord, index 1 of a stereo file passes, while index 1 of a six-channel file goes to
  // libsndfile.
  return request.bWord || (nChannels == 2 && request.iChannel <= 1) || request.iChannel == 0;
}


bool LoadInputSound(const std::string& sIn, TConsoleMessages& messages, const ChannelRequest& request,
                    InputSound& sound) {
  return WithSoundFile(sIn, messages, [&](const char* pszPath) {
    std::string sUnread;  // a file libsndfile cannot read has nothing it could carry
    SoundMetadataIo::Read(pszPath, sound.metadata, sUnread);
    std::string sWaveCause;
    const bool bWaveReader = ForWaveReader(pszPath, request, sWaveCause);
    if (bWaveReader) {
      // Stays in scope until Load has returned; index 1 gives 1, any other index 0.
      TConsoleChannelChoice choice(request.iChannel == 1 ? 1 : 0);
      auto pSignal = std::make_unique<WaveSignal>(nullptr);
      if (!pSignal->Load(pszPath)) return false;
      // Handed over only after a successful load, so a failed one leaves sound.pSignal as it was.
      sound.pSignal = std::move(pSignal);
      return true;
    }
    SoundFileReader::ReadFailure failure;
    const int nChannels = SoundFileReader::Channels(pszPath, failure);
    // A mono file is read as channel 0 even when another index was asked for.
    const int iChannel =
        nChannels == 1 ? 0 : (request.eUse == ChannelUse::One ? request.iChannel : SoundFileReader::kAllChannels);
    SoundFileInfo info;
    // A count of 0 means that Channels failed: Read is skipped and failure still holds the reason
    // from Channels.
    if (nChannels == 0 || !SoundFileReader::Read(pszPath, iChannel, sound.planar, &info, failure)) {
      ReportCannotLoad(pszPath, failure, sWaveCause);
      return false;
    }
    sound.sSubtype = info.sSubtype;
    // The map describes the file's full set of channels and would not fit the fewer ones kept.
    if (sound.planar.Channels() != info.nChannels) sound.metadata.channelMap.clear();  // channels dropped
    return true;
  });
}

PlanarSound PlanarFromSignal(WaveSignal& signal) {
  PlanarSound sound;
  sound.iRate = signal.GetSampleRate();
  // The samples are converted without scaling: 32767 becomes 32767.0, not 1.0.
  const std::int16_t* p = signal.GetData(0);
  sound.channels.emplace_back(p, p + signal.GetLength());
  return sound;
}
