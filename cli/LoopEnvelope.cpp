/*
 * Fills an envelope from the levels of a loop over its period. The sound is loaded, brought to
 * planar form and reduced to one channel; then EnvelopeFromSound measures it, and its result picks
 * the message or the gain-law step. The period's sign is checked before loading, so a wrong value
 * costs no reading.
 */
#include "cli/LoopEnvelope.h"

#include <vector>

#include "cli/ShownText.h"
#include "cli/SoundInput.h"
#include "platform/TMessages.h"
#include "rhythm/EnvelopeFromSound.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"

namespace {

// The loop's channels as one: the single one, or their sum, as the rhythm's linked pass follows it.
std::vector<double> OneChannel(PlanarSound& planar) {
  // The first channel is moved out rather than copied, so planar must hold at least one channel
  // and its channel 0 must not be read afterwards.
  std::vector<double> sum = std::move(planar.channels[0]);
  for (int ch = 1; ch < planar.Channels(); ++ch)
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += planar.channels[ch][i];
  return sum;
}

}  // namespace

bool EnvelopeFromLoop(const std::string& sLoop, float fPeriod, const ChannelRequest& request, LoopLevels eLevels,
                      TConsoleMessages& messages, SeamlessCo& envelope) {
  // Written as a negation so that NaN is refused along with 0 and negative values.
  if (!(fPeriod > 0)) {
    Messages().ShowMessage("Wrong period value.");
    return false;
  }
  InputSound sound;
  if (!LoadInputSound(sLoop, messages, request, sound)) return false;
  if (sound.pSignal) sound.planar = PlanarFromSignal(*sound.pSignal);
  const std::string sShownAs = sLoop == "-" ? "standard input" : ShownName(sLoop);
  // Kept as a double, since a period need not be a whole number of samples: 0.25 s at 11025 Hz is
  // 2756.25.
  const double dPeriodSamples = static_cast<double>(fPeriod) * sound.planar.iRate;
  const std::vector<double> samples = OneChannel(sound.planar);
  switch (EnvelopeFromSound(samples.data(), samples.size(), dPeriodSamples, envelope)) {
    case EnvelopeFromSoundResult::Ok:
      if (eLevels == LoopLevels::GainLaw) LevelsToGainLaw(envelope);
      return true;
    case EnvelopeFromSoundResult::ShorterThanOnePeriod:
      Messages().ErrorBox(sShownAs + " is shorter than one period");
      return false;
    case EnvelopeFromSoundResult::PeriodTooShort:
      Messages().ErrorBox("A period of " + sShownAs + " holds fewer samples than the envelope's " +
                          std::to_string(envelope.GetCount()) + " points");
      return false;
    case EnvelopeFromSoundResult::Silent:
      Messages().ErrorBox(sShownAs + " is silent: its whole periods hold only zeros");
      return false;
  }
  return false;
}
