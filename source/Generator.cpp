#include "source/Generator.h"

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

}  // namespace

GeneratorResult GenerateSource(Block& block, double dFreq, double dBand, TProgressBar* pBar,
                               GeneratorSeeding eSeeding) {
  const int n = block.GetSize();
  double* p = block.Data();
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
        for (int i = 0; i < iLen; ++i) dSettle[i] = RandomSource::Draw();
        filter.ProcessBlock(dSettle, iLen);  // outputs discarded: the filter settles
      }
      // The draws of a chunk, then the chunk through the filter: the values of drawing and filtering
      // sample by sample.
      for (int iDone = 0; iDone < n; iDone += kChunk) {
        const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
        for (int j = iDone; j < iDone + iLen; ++j) {
          progress.Step();
          p[j] = RandomSource::Draw();
        }
        filter.ProcessBlock(p + iDone, iLen);
      }
    } else {
      for (int j = 0; j < n; ++j) {
        progress.Step();
        p[j] = RandomSource::Draw();
      }
    }
    block.RemoveMean();
  } else {
    SineOscillator osc(32767.0, 6.283185307179586 * dFreq, 0.0);
    if (!osc.StepIsFinite()) return GeneratorResult::SineStepNotFinite;
    TProgressWrapper progress(pBar, n);
    for (int j = 0; j < n; ++j) {
      progress.Step();
      osc.Next(p[j]);
    }
    block.RemoveMean();
  }
  return GeneratorResult::Ok;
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
