/*
 * Fills the caller's block from a SourceStream in one pass, chunk by chunk, summing as it goes,
 * then shifts every value by the negated mean. It also turns each result code into text for the
 * user.
 */
#include "source/Generator.h"

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "source/SourceStream.h"

namespace {

constexpr int kChunk = 2048;  // values generated, then added to the sum, at a time

}  // namespace

GeneratorResult GenerateSource(Block& block, double dFreq, double dBand, TProgressBar* pBar,
                               GeneratorSeeding eSeeding) {
  const int n = block.GetSize();
  double* p = block.Data();
  SourceStream stream(dFreq, dBand);
  // Leaving before Start means a failure neither reseeds nor advances the random source.
  if (stream.Result() != GeneratorResult::Ok) return stream.Result();
  TProgressWrapper progress(pBar, n);
  stream.Start(eSeeding);
  SourceTotals totals;
  for (int iDone = 0; iDone < n; iDone += kChunk) {
    // The last chunk may be short: 5000 values go as 2048, 2048 and 904.
    const int iLen = n - iDone < kChunk ? n - iDone : kChunk;
    progress.Step(iLen);
    stream.Next(p + iDone, iLen);
    totals.Add(p + iDone, iLen);
  }
  block += -(totals.dSum / n);  // RemoveMean, with the sum taken while each chunk was in cache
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
  // Reached only by a value outside the enumerators.
  return "";
}
