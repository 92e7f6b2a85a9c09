#pragma once

#include "source/Generator.h"

class TProgressBar;
class WaveSignal;

// The work of the "&Create" command: a generated sound of the given duration at 44100 samples per
// second, with the frequencies in Hz.
namespace CreateCommand {

constexpr double kSampleRate = 44100.0;
// The longest sound the command makes: 2^27 samples, about 50 minutes.
constexpr int kMaxSamples = 1 << 27;

// Why a duration cannot be made, or nullptr when it can: n = trunc(duration * 44100) must be a finite
// count from 1 to kMaxSamples.
const char* RefuseDuration(double dDuration);

// n = trunc(duration * 44100) samples of the chosen source into the signal: the samples SetLength and
// SetFromBlock at 44100 make of GenerateSource's block. The duration must have passed RefuseDuration.
// A failed generation leaves the signal untouched and is returned.
GeneratorResult Fill(WaveSignal& signal, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                     GeneratorSeeding eSeeding);

}  // namespace CreateCommand
