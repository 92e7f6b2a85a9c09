#include "source/CreateCommand.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "signal/WaveSignal.h"

namespace {

// What RemoveMean on the generated block and then SetFromBlock at 44100 give, in one pass over the
// values: the mean-removed extremes follow from the raw ones (subtracting a constant keeps the order of
// the rounded results), and every sum that is finite means every value was.
void SetLessMean(WaveSignal& signal, const double* p, int n, const SourceTotals& totals) {
  signal.SetMonoFormat(static_cast<int>(CreateCommand::kSampleRate));
  const double dLessMean = -(totals.dSum / n);
  const double dMax = totals.dMax + dLessMean;
  const double dMin = totals.dMin + dLessMean;
  if (!std::isfinite(totals.dSum) || !std::isfinite(dMax) || !std::isfinite(dMin)) return;
  const double dPeak = dMax > std::fabs(dMin) ? dMax : std::fabs(dMin);
  if (dPeak == 0.0) return;
  const double dFactor = 32767.0 / dPeak;
  if (!std::isfinite(dFactor)) return;
  std::int16_t* pSamples = signal.GetData(0);
  // Magnitudes up to 32767: the truncation toward zero fits 16 bits.
  for (int i = 0; i < n; ++i)
    pSamples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((p[i] + dLessMean) * dFactor));
}

}  // namespace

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
  // The values before the mean is removed: nothing else needs them, so no block is cleared for them.
  const std::unique_ptr<double[]> pValues(new double[static_cast<std::size_t>(n)]);
  SourceTotals totals;
  const GeneratorResult eResult =
      GenerateSourceValues(pValues.get(), n, dFreq / kSampleRate, dBand / kSampleRate, pBar, eSeeding, totals);
  if (eResult != GeneratorResult::Ok) return eResult;
  signal.SetLength(n);
  SetLessMean(signal, pValues.get(), n, totals);  // a silent source leaves n zeros
  return eResult;
}

}  // namespace CreateCommand
