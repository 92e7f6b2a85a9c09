/*
 * Chooses how the channels share a rhythm: a lone channel or unlinked ones go through ApplyRhythm
 * one at a time, linked ones through a single ApplyRhythmLinked pass driven by their sum.
 */
#include "rhythm/ApplyRhythmChannels.h"

#include <vector>

#include "rhythm/ApplyRhythm.h"
#include "threads/ReadyPages.h"
#include "threads/RunInParts.h"

void ApplyRhythmChannels(const double* const* ppChannels, int nChannels, int nSamples, double dFs,
                         const RhythmParameters& params, ChannelLink eLink, SeamlessCo& envelope,
                         const Block& modulator, TProgressBar* pBar, float* const* ppOut) {
  if (nChannels == 1) {
    ApplyRhythm(ppChannels[0], nSamples, dFs, params, envelope, modulator, pBar, ppOut[0]);
    return;
  }
  if (eLink == ChannelLink::Each) {
    for (int ch = 0; ch < nChannels; ++ch)
      ApplyRhythm(ppChannels[ch], nSamples, dFs, params, envelope, modulator, pBar, ppOut[ch]);
    return;
  }
  // The control signal, in parts side by side when the pass may use threads: each sample's sum is the
  // same whoever forms it.
  std::vector<double> control;
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
  ZerosOnReadyPages(control, static_cast<std::size_t>(nSamples > 0 ? nSamples : 0), params.iThreads);
  const auto sum = [&](int, int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      // The channels are added in a fixed order because floating-point sums depend on it. Each
      // call writes just its own range of control, so no lock is needed.
      double c = ppChannels[0][i];
      for (int ch = 1; ch < nChannels; ++ch) c = c + ppChannels[ch][i];
      control[i] = c;
    }
  };
  RunInParts(PartsFor(params.iThreads < 8 ? params.iThreads : 8, nSamples, 1 << 17), nSamples, sum);
  ApplyRhythmLinked(control.data(), ppChannels, nChannels, nSamples, dFs, params, envelope, modulator, pBar, ppOut);
}
