#include "source/CreateCommand.h"

#include <cmath>

#include "block/Block.h"
#include "signal/WaveSignal.h"

namespace CreateCommand {

const char* RefuseDuration(double dDuration) {
  const double dSamples = dDuration * kSampleRate;
  if (!std::isfinite(dSamples)) return "The duration should be a finite number of seconds.";
  if (std::trunc(dSamples) < 1.0) return "The duration should give at least one sample.";
  if (std::trunc(dSamples) > kMaxSamples) return "The duration is too long: at most 3043 seconds.";
  return nullptr;
}

GeneratorResult Fill(WaveSignal& signal, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                     GeneratorSeeding eSeeding) {
  const int n = static_cast<int>(dDuration * kSampleRate);
  Block block(n);
  const GeneratorResult eResult =
      GenerateSource(block, dFreq / kSampleRate, dBand / kSampleRate, pBar, eSeeding);
  if (eResult != GeneratorResult::Ok) return eResult;
  signal.SetLength(n);
  signal.SetFromBlock(block, static_cast<int>(kSampleRate));  // a silent block leaves n zeros
  return eResult;
}

}  // namespace CreateCommand
