#include "source/Generator.h"

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "source/SourceStream.h"

namespace {

constexpr int kChunk = 2048;  // values generated, then added to the totals, at a time

}  // namespace

GeneratorResult GenerateSourceValues(double* p, int n, double dFreq, double dBand, TProgressBar* pBar,
                                     GeneratorSeeding eSeeding, SourceTotals& totals) {
  SourceStream stream(dFreq, dBand);
  if (stream.Result() != GeneratorResult::Ok) return stream.Result();
  TProgressWrapper progress(pBar, n);
  stream.Start(eSeeding);
  totals = SourceTotals();
  for (int iDone = 0; iDone < n; iDone += kChunk) {
    const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
    progress.Step(iLen);
    stream.Next(p + iDone, iLen);
    totals.Add(p + iDone, iLen);
  }
  return GeneratorResult::Ok;
}

// Not inlined: between the calls around it the compiler would keep the running values in memory, a
// round trip per value on the sum's chain.
__attribute__((noinline)) void SourceTotals::Add(const double* p, int n) {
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
