/*
 * Turns the command's fields into a rhythm pass and judges what comes out. Prepare refuses
 * unusable input, builds the one-period modulator where the kind needs it and converts the fields
 * to the pass's units; all three entry points go through it, so they check, ask and draw alike.
 * Run and RunOnChannels then make the pass and test its output for finite values, while
 * PrepareForStream hands the prepared state to its caller. The parameters and modulator are
 * complete only when Prepare returns Done.
 */
#include "rhythm/RhythmCommand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "block/Block.h"
#include "platform/TMessages.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/ApplyRhythmChannels.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"

namespace RhythmCommand {

namespace {

// Must name the same kinds as UsesModulator: the evaluation indexes the modulator for exactly
// these, so one left out here would get there without a modulator.
bool IsFrequencyKind(int iKind) { return iKind == rkFrequency || iKind == rkAmpFreq; }

// The command's checks, the modulator of the Frequency kinds and the pass's parameters, for a sound at fs
// (bHaveSound false: no current sound). bThrowWhenShort: a modulator the memory cannot hold throws
// std::bad_alloc, for a caller that reports it; otherwise the process ends, as any block's allocation.
RhythmOutcome Prepare(bool bThrowWhenShort, bool bHaveSound, double fs, const RhythmCommandInput& input,
                      double& dModulatorFreq, double& dModulatorBand, const AskModulator& askModulator,
                      TProgressBar* pBar, GeneratorSeeding eSeeding, RhythmParameters& params, Block& modulator) {
  // Comes before the checks, so a refused or cancelled call reseeds too.
  if (eSeeding == GeneratorSeeding::ReseedFromClock) RandomSource::SeedFromClock();
  const double P = input.fPeriod;
  if (!bHaveSound) {
    Messages().ShowMessage("Source signal should be generated or loaded first.");
    return RhythmOutcome::NoSignal;
  }
  // A period shorter than one sample would keep the boundary loop busy for ever (and NaN is no period).
  if (!(P > 0) || !(P * fs >= 1.0)) {
    Messages().ShowMessage("Wrong period value.");
    return RhythmOutcome::WrongPeriod;
  }

  if (IsFrequencyKind(input.iKind)) {
    // Also keeps the conversion to int below in range, an infinite period included. At 44100 Hz
    // the limit is 134217728 / 44100, shown as 3043 seconds.
    if (!(P * fs <= kMaxModulatorSamples)) {
      Messages().ErrorBox("The period is too long for a modulator: at most " +
                          std::to_string(static_cast<long long>(kMaxModulatorSamples / fs)) + " seconds.");
      return RhythmOutcome::ModulatorTooLong;
    }
    const int n = static_cast<int>(P * fs);
    if (n == 0) return RhythmOutcome::Cancelled;
    // Asked only once the period has passed, so nobody fills in the dialog for a command that is
    // then refused.
    if (!askModulator(dModulatorFreq, dModulatorBand)) return RhythmOutcome::Cancelled;
    if (!bThrowWhenShort)
      modulator.Resize(n);
    else if (!modulator.TryResize(n))
      throw std::bad_alloc();
    // The generator gets frequencies as fractions of the sample rate: 441 Hz at 44100 Hz is 0.01.
    const GeneratorResult eResult =
        GenerateSource(modulator, dModulatorFreq / fs, dModulatorBand / fs, pBar, eSeeding);
    if (eResult != GeneratorResult::Ok) {
      Messages().ErrorBox(GeneratorMessage(eResult));
      return RhythmOutcome::GeneratorFailed;
    }
    BlockMinMax mm;
    modulator.MinMax(mm);
    // Only the maximum is brought to 1: values from -0.8 to 0.5 become -1.6 to 1. A maximum of
    // zero is left alone, as its inverse is not finite.
    if (mm.dMax != 0) modulator *= 1 / mm.dMax;
  }

  params.dPeriod = P;
  params.dTimeDev = input.fTimeDevPct * 0.01;
  params.dMagnDev = input.fMagnDevPct * 0.01;
  // Milliseconds become samples: 100 ms at 44100 Hz is 4410.
  params.dMaxDelay = input.fMaxDelayMs * 0.001 * fs;
  params.iKind = input.iKind;
  params.eTiming = input.eTiming;
  params.dDepth = input.fDepthPct / 100.0;  // exactly 1 for 100
  params.iThreads = input.iThreads;
  return RhythmOutcome::Done;
}

}  // namespace

RhythmOutcome Run(WaveSignal* pSignal, const RhythmCommandInput& input, SeamlessCo& envelope,
                  double& dModulatorFreq, double& dModulatorBand, const AskModulator& askModulator,
                  TProgressBar* pBar, GeneratorSeeding eSeeding) {
  // The zero rate of an absent signal is never used: Prepare returns NoSignal before it reads the
  // rate.
  const double fs = pSignal ? pSignal->GetSampleRate() : 0.0;
  RhythmParameters params;
  Block modulator;
  const RhythmOutcome eOutcome = Prepare(false, pSignal != nullptr, fs, input, dModulatorFreq, dModulatorBand,
                                         askModulator, pBar, eSeeding, params, modulator);
  if (eOutcome != RhythmOutcome::Done) return eOutcome;
  // Done implies that pSignal is not null, so it may be used from here on.
  const int N = pSignal->GetLength();
  std::unique_ptr<float[]> out(new float[static_cast<std::size_t>(N > 0 ? N : 1)]);
  // The pass writes to its own buffer, so the signal keeps its samples until SetFromFloats takes
  // the result.
  ApplyRhythm(pSignal->GetData(0), N, fs, params, envelope, modulator, pBar, out.get());
  // Why nothing was set is asked only when nothing was: a result that is not finite, else a silent one.
  if (!pSignal->SetFromFloats(out.get(), static_cast<int>(fs), params.iThreads))
    return std::all_of(out.get(), out.get() + N, [](float v) { return std::isfinite(v); }) ? RhythmOutcome::Silent
                                                                                           : RhythmOutcome::NotFinite;
  return RhythmOutcome::Done;
}

RhythmOutcome RunOnChannels(const RhythmChannels& channels, const RhythmCommandInput& input, SeamlessCo& envelope,
                            double& dModulatorFreq, double& dModulatorBand, const AskModulator& askModulator,
                            TProgressBar* pBar, GeneratorSeeding eSeeding, float* const* ppOut) {
  RhythmParameters params;
  Block modulator;
  const RhythmOutcome eOutcome = Prepare(true, true, channels.dFs, input, dModulatorFreq, dModulatorBand, askModulator,
                                         pBar, eSeeding, params, modulator);
  if (eOutcome != RhythmOutcome::Done) return eOutcome;
  ApplyRhythmChannels(channels.ppChannels, channels.nChannels, channels.nSamples, channels.dFs, params,
                      channels.eLink, envelope, modulator, pBar, ppOut);
  // The pass has already filled ppOut by now, so on NotFinite the caller must discard every
  // channel, not just the one that failed.
  for (int ch = 0; ch < channels.nChannels; ++ch)
    if (!std::all_of(ppOut[ch], ppOut[ch] + channels.nSamples, [](float v) { return std::isfinite(v); }))
      return RhythmOutcome::NotFinite;
  return RhythmOutcome::Done;
}

RhythmOutcome PrepareForStream(double dFs, const RhythmCommandInput& input, double& dModulatorFreq,
                               double& dModulatorBand, const AskModulator& askModulator, TProgressBar* pBar,
                               GeneratorSeeding eSeeding, RhythmParameters& params, Block& modulator) {
  return Prepare(true, true, dFs, input, dModulatorFreq, dModulatorBand, askModulator, pBar, eSeeding, params, modulator);
}

}  // namespace RhythmCommand
