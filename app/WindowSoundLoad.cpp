#include "app/WindowSoundLoad.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/TChannelChoice.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "soundfile/ResultFrames.h"
#include "soundfile/SoundFileReader.h"

namespace {

// The channel asked for last in a file of more than two channels, for the next such file.
int g_iManyChannel = 0;

constexpr int kFramesPerFill = 1 << 16;

void CannotLoad(const std::string& sPath, const std::string& sCause) {
  Messages().ErrorBox("Can not load " + sPath + (sCause.empty() ? "" : ": " + sCause));
}

// The command line's 16-bit output at the sound's own level, as 16-bit samples.
void ToWindowSamples(const std::vector<double>& values, int iRate, WaveSignal& signal, std::int64_t& nClipped) {
  OutputChoice choice;
  choice.eNormalize = Normalize::Off;
  ResultFrames<double> frames({values.data()}, static_cast<std::int64_t>(values.size()), choice, 0);
  const int n = static_cast<int>(values.size());
  signal.SetLength(n);
  signal.SetMonoFormat(iRate);
  std::vector<std::int32_t> part(kFramesPerFill);
  for (int i = 0; i < n; i += kFramesPerFill) {
    const int nPart = n - i < kFramesPerFill ? n - i : kFramesPerFill;
    frames.FillInt(i, nPart, part.data());
    for (int k = 0; k < nPart; ++k) *signal.GetData(i + k) = static_cast<std::int16_t>(part[k] / 65536);
  }
  nClipped = frames.Clipped();
}

bool HasNonFinite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return true;
  return false;
}

}  // namespace

bool LoadWindowSound(WaveSignal& signal, const std::string& sPath) {
  WaveFileInfo info;
  const FileOutcome taken = WaveReaderTakes(sPath.c_str(), &info);
  if (taken) return signal.Load(sPath.c_str());

  SoundFileReader::ReadFailure failure;
  const int nChannels = SoundFileReader::Channels(sPath.c_str(), failure);
  if (nChannels == 0) {
    // A WAV header the window's reader read but whose data it does not take: its own words say so.
    if (ReadWaveInfo(sPath.c_str(), &info)) return signal.Load(sPath.c_str());
    // libsndfile knowing no such format says less than the WAV reader's cause.
    const bool bUnrecognised = failure.eKind == SoundFileReader::ReadFailure::Kind::UnrecognisedFormat;
    CannotLoad(sPath, bUnrecognised && !taken.sCause.empty() ? taken.sCause : failure.sText);
    return false;
  }
  int iChannel = 0;
  if (nChannels != 2) iChannelToUse = 0;  // as the window's reader keeps it
  if (nChannels == 2) {
    ChannelChoice().Execute(sPath, &iChannelToUse);
    iChannel = iChannelToUse != 0 ? 1 : 0;
  } else if (nChannels > 2) {
    ChannelChoice().ExecuteOf(sPath, nChannels, &g_iManyChannel);
    iChannel = g_iManyChannel;
  }

  PlanarSound sound;
  if (!SoundFileReader::Read(sPath.c_str(), iChannel, sound, nullptr, failure)) {
    CannotLoad(sPath, failure.sText);
    return false;
  }
  if (HasNonFinite(sound.channels[0])) {
    CannotLoad(sPath, "a sample is not a number");
    return false;
  }
  std::int64_t nClipped = 0;
  ToWindowSamples(sound.channels[0], sound.iRate, signal, nClipped);
  if (nClipped > 0) Messages().ShowMessage(std::to_string(nClipped) + " samples beyond full scale were clipped");
  return true;
}
