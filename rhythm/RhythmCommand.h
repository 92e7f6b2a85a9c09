#pragma once

#include <functional>

#include "rhythm/ChannelLink.h"
#include "rhythm/PeriodTiming.h"
#include "source/Generator.h"

class Block;
class SeamlessCo;
struct RhythmParameters;
class TProgressBar;
class WaveSignal;

// The work of the "&Rhythm" command, shared by the window and the command-line program. The numbers are
// the fields as read (single precision); the percentages and milliseconds are turned into the pass's
// parameters here.
struct RhythmCommandInput {
  float fPeriod = 1.0f;        // seconds
  float fMaxDelayMs = 100.0f;  // milliseconds
  float fTimeDevPct = 10.0f;   // percent
  float fMagnDevPct = 10.0f;   // percent
  float fDepthPct = 100.0f;    // the gain law's depth, percent; the window's is always 100
  int iKind = 2;               // 0..5, the items of "Modulation type"
  PeriodTiming eTiming = PeriodTiming::Drift;  // the window's law; the command line may choose Grid
  int iThreads = 1;            // threads for the pass, the calling one included; the output is the same for all
};

enum class RhythmOutcome {
  Done,          // the signal holds the result
  NoSignal,      // "Source signal should be generated or loaded first."
  WrongPeriod,   // "Wrong period value."
  Cancelled,     // the modulator dialog was cancelled: nothing changed
  ModulatorTooLong,  // a Frequency kind whose one-period modulator would not fit
  GeneratorFailed,   // the modulator could not be generated (see GeneratorMessage)
  Silent,        // the result was all zeros (or only the residue of removing a constant's mean): the
                 // samples stay as they were
  NotFinite,     // the result holds NaN or infinity: the samples stay as they were
};

// Planar channels of doubles in 16-bit units, for the command without a WaveSignal (the command line's
// full-resolution and multichannel sounds).
struct RhythmChannels {
  const double* const* ppChannels = nullptr;
  int nChannels = 1;
  int nSamples = 0;
  double dFs = 44100;
  ChannelLink eLink = ChannelLink::All;
};

// Asks for the modulator's frequency and band in Hz (the "Model" dialog without the duration row);
// false when cancelled, leaving both as they were.
using AskModulator = std::function<bool(double& dFreq, double& dBand)>;

namespace RhythmCommand {

// The longest modulator (one period, 8 bytes a sample): 1 GiB.
constexpr int kMaxModulatorSamples = 1 << 27;

// Runs the command on the signal (which may be absent). The refusals NoSignal and WrongPeriod are shown
// through Messages().ShowMessage with the command's texts; ModulatorTooLong and GeneratorFailed through
// Messages().ErrorBox. eSeeding is the caller's random policy: ReseedFromClock reseeds at the start, as
// the window does at every press, and lets the generator reseed for a noise modulator.
RhythmOutcome Run(WaveSignal* pSignal, const RhythmCommandInput& input, SeamlessCo& envelope,
                  double& dModulatorFreq, double& dModulatorBand, const AskModulator& askModulator,
                  TProgressBar* pBar, GeneratorSeeding eSeeding);

// The same command over planar channels: the same checks, modulator and parameters; the pass's
// single-precision results, each channel's mean removed, go to ppOut[ch] (nSamples each). The caller
// scales and stores them, so Silent is never returned; NotFinite when a result holds NaN or infinity.
// Throws std::bad_alloc when the memory cannot hold the modulator (here and in PrepareForStream).
RhythmOutcome RunOnChannels(const RhythmChannels& channels, const RhythmCommandInput& input, SeamlessCo& envelope,
                            double& dModulatorFreq, double& dModulatorBand, const AskModulator& askModulator,
                            TProgressBar* pBar, GeneratorSeeding eSeeding, float* const* ppOut);

// The same checks and messages for a sound at dFs that is yet to come, for a caller that runs the pass
// as a stream: the modulator and the parameters RunOnChannels would pass, drawn as it draws them.
RhythmOutcome PrepareForStream(double dFs, const RhythmCommandInput& input, double& dModulatorFreq,
                               double& dModulatorBand, const AskModulator& askModulator, TProgressBar* pBar,
                               GeneratorSeeding eSeeding, RhythmParameters& params, Block& modulator);

}  // namespace RhythmCommand
