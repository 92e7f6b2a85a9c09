#include "source/CreateCommand.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "signal/WaveSignal.h"
#include "source/SourceStream.h"

namespace {

constexpr int kChunk = 4096;  // values generated at a time, kept only while they are in cache

// How RemoveMean on the generated block and then SetFromBlock at 44100 turn a value into a sample, from
// the values' totals: the mean-removed extremes follow from the raw ones (adding a constant keeps the
// order of the rounded results), and a finite sum means every value was finite.
struct Conversion {
  bool bSilent;  // SetFromBlock refuses: the samples stay as SetLength left them
  double dLessMean, dFactor;
};

Conversion ConversionOf(const SourceTotals& totals, int n) {
  const double dLessMean = -(totals.dSum / n);
  const double dMax = totals.dMax + dLessMean;
  const double dMin = totals.dMin + dLessMean;
  if (!std::isfinite(totals.dSum) || !std::isfinite(dMax) || !std::isfinite(dMin)) return {true, 0, 0};
  const double dPeak = dMax > std::fabs(dMin) ? dMax : std::fabs(dMin);
  if (dPeak == 0.0) return {true, 0, 0};
  const double dFactor = 32767.0 / dPeak;
  if (!std::isfinite(dFactor)) return {true, 0, 0};
  return {false, dLessMean, dFactor};
}

// Magnitudes up to 32767: the truncation toward zero fits 16 bits.
void Convert(const double* p, int n, const Conversion& c, std::int16_t* pSamples) {
  for (int i = 0; i < n; ++i)
    pSamples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((p[i] + c.dLessMean) * c.dFactor));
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

std::string RefuseDurationAt(double dDuration, double dRate) {
  const double dSamples = dDuration * dRate;
  if (!std::isfinite(dSamples)) return "The duration should be a finite number of seconds.";
  if (std::trunc(dSamples) < 1.0) return "The duration should give at least one sample.";
  if (std::trunc(dSamples) > kMaxSamples)
    return "The duration is too long: at most " + std::to_string(static_cast<long long>(kMaxSamples / dRate)) +
           " seconds.";
  return "";
}

GeneratorResult Generate(Block& block, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                         GeneratorSeeding eSeeding, double dRate) {
  block.Resize(static_cast<int>(dDuration * dRate));
  return GenerateSource(block, dFreq / dRate, dBand / dRate, pBar, eSeeding);
}

// The source twice from the same mark instead of once into an array of doubles: the first pass takes
// the totals the mean and the peak need, the second makes the samples. The bar counts the n units of
// one generation, half of them in each pass.
GeneratorResult Fill(WaveSignal& signal, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                     GeneratorSeeding eSeeding, double dRate) {
  const int n = static_cast<int>(dDuration * dRate);
  SourceStream stream(dFreq / dRate, dBand / dRate);
  if (stream.Result() != GeneratorResult::Ok) return stream.Result();
  TProgressWrapper progress(pBar, n);
  stream.Start(eSeeding);
  const SourceStream::Mark start = stream.Save();
  double dChunk[kChunk];
  SourceTotals totals;
  for (int iDone = 0; iDone < n; iDone += kChunk) {
    const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
    progress.Step((iDone + iLen) / 2 - iDone / 2);
    stream.Next(dChunk, iLen);
    totals.Add(dChunk, iLen);
  }
  signal.SetLength(n);
  signal.SetMonoFormat(static_cast<int>(dRate));
  const Conversion conversion = ConversionOf(totals, n);
  if (conversion.bSilent) {  // a silent source leaves n zeros
    progress.Step(n - n / 2);
    return GeneratorResult::Ok;
  }
  // The random source ends where the first pass left it: the second draws the same values again.
  const SourceStream::Mark end = stream.Save();
  stream.Restore(start);
  std::int16_t* pSamples = signal.GetData(0);
  for (int iDone = 0; iDone < n; iDone += kChunk) {
    const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
    progress.Step((iDone + iLen - (iDone + iLen) / 2) - (iDone - iDone / 2));
    stream.Next(dChunk, iLen);
    Convert(dChunk, iLen, conversion, pSamples + iDone);
  }
  stream.Restore(end);
  return GeneratorResult::Ok;
}

}  // namespace CreateCommand
