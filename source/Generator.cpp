#include "source/Generator.h"

#include <limits>

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "source/CFilter.h"
#include "source/RandomSource.h"
#include "source/SineOscillator.h"

namespace {

constexpr int kFilterPower = 20;
constexpr int kSettlingValues = 10000;
constexpr int kChunk = 2048;  // samples drawn, then filtered, at a time

void Seed(GeneratorSeeding eSeeding) {
  if (eSeeding == GeneratorSeeding::ReseedFromClock) RandomSource::SeedFromClock();
}

// The totals of the values so far: the sum strictly in index order, as Block::Sum adds. (A value that
// is not finite makes the sum so, whatever the extremes then hold.)
struct Totals {
  double dSum = 0.0;
  double dMin = std::numeric_limits<double>::infinity();
  double dMax = -std::numeric_limits<double>::infinity();
  // Not inlined: between the calls around it the compiler keeps the running values in memory, a round
  // trip per value on the sum's chain.
  __attribute__((noinline)) void AddRun(const double* p, int n) {
    double s = dSum, lo = dMin, hi = dMax;
    for (int j = 0; j < n; ++j) {
      s += p[j];
      lo = p[j] < lo ? p[j] : lo;
      hi = p[j] > hi ? p[j] : hi;
    }
    dSum = s;
    dMin = lo;
    dMax = hi;
  }
};

// A chunk of the sine, on a copy of the oscillator for the same reason.
__attribute__((noinline)) void SineRun(SineOscillator& osc, double* p, int n) {
  SineOscillator local = osc;
  for (int j = 0; j < n; ++j) local.Next(p[j]);
  osc = local;
}

}  // namespace

GeneratorResult GenerateSourceValues(double* p, int n, double dFreq, double dBand, TProgressBar* pBar,
                                     GeneratorSeeding eSeeding, SourceTotals& totals) {
  Totals sum;
  if (dBand != 0 || dFreq == 0) {
    const bool bFiltered = dFreq != 0 && dBand != 0;
    CFilter filter;
    // Designed before anything is touched: a filter whose poles cannot be placed is never run.
    if (bFiltered && !filter.Design(dFreq, dBand, kFilterPower)) return GeneratorResult::FilterDesignFailed;
    TProgressWrapper progress(pBar, n);
    Seed(eSeeding);
    if (bFiltered) {
      filter.Reset();
      double dSettle[kChunk];
      for (int iDone = 0; iDone < kSettlingValues; iDone += kChunk) {
        const int iLen = kSettlingValues - iDone < kChunk ? kSettlingValues - iDone : kChunk;
        RandomSource::DrawMany(dSettle, iLen);
        filter.ProcessBlock(dSettle, iLen);  // outputs discarded: the filter settles
      }
    }
    // The draws of a chunk, then the chunk through the filter: the values of drawing and filtering
    // sample by sample.
    for (int iDone = 0; iDone < n; iDone += kChunk) {
      const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
      progress.Step(iLen);
      RandomSource::DrawMany(p + iDone, iLen);
      if (bFiltered) filter.ProcessBlock(p + iDone, iLen);
      sum.AddRun(p + iDone, iLen);
    }
  } else {
    SineOscillator osc(32767.0, 6.283185307179586 * dFreq, 0.0);
    if (!osc.StepIsFinite()) return GeneratorResult::SineStepNotFinite;
    TProgressWrapper progress(pBar, n);
    for (int iDone = 0; iDone < n; iDone += kChunk) {
      const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
      progress.Step(iLen);
      SineRun(osc, p + iDone, iLen);
      sum.AddRun(p + iDone, iLen);
    }
  }
  totals = SourceTotals{sum.dSum, sum.dMin, sum.dMax};
  return GeneratorResult::Ok;
}

GeneratorResult GenerateSource(Block& block, double dFreq, double dBand, TProgressBar* pBar,
                               GeneratorSeeding eSeeding) {
  const int n = block.GetSize();
  SourceTotals totals;
  const GeneratorResult eResult = GenerateSourceValues(block.Data(), n, dFreq, dBand, pBar, eSeeding, totals);
  if (eResult == GeneratorResult::Ok) block += -(totals.dSum / n);  // RemoveMean, its sum already taken
  return eResult;
}

const char* GeneratorMessage(GeneratorResult eResult) {
  switch (eResult) {
    case GeneratorResult::Ok:
      return "";
    case GeneratorResult::FilterDesignFailed:
      return "The band-pass filter cannot be designed for this frequency and band: the band is too "
             "narrow or a value is too large. Nothing was generated.";
    case GeneratorResult::SineStepNotFinite:
      return "A sine of this frequency cannot be generated: the frequency is too large. Nothing was "
             "generated.";
  }
  return "";
}
