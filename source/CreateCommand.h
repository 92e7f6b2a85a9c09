#pragma once

#include <string>

#include "source/Generator.h"

class Block;
class TProgressBar;
class WaveSignal;

// The work of the "&Create" command: a generated sound of the given duration at 44100 samples per
// second (the window's rate; the command line may ask for another), with the frequencies in Hz. The
// generator works in cycles per sample, so the same parameters scale with the rate.
namespace CreateCommand {

constexpr double kSampleRate = 44100.0;
// The longest sound the command makes: 2^27 samples, about 50 minutes.
constexpr int kMaxSamples = 1 << 27;

// Why a duration cannot be made, or nullptr when it can: n = trunc(duration * 44100) must be a finite
// count from 1 to kMaxSamples.
const char* RefuseDuration(double dDuration);
// The same at another rate; an empty text when the duration can be made.
std::string RefuseDurationAt(double dDuration, double dRate);

// n = trunc(duration * rate) samples of the chosen source into the block (resized to n): GenerateSource's
// block, its mean removed. The duration must have passed RefuseDurationAt.
GeneratorResult Generate(Block& block, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                         GeneratorSeeding eSeeding, double dRate = kSampleRate);

// n = trunc(duration * rate) samples of the chosen source into the signal: the samples SetLength and
// SetFromBlock at the rate make of GenerateSource's block. The duration must have passed RefuseDuration.
// A failed generation leaves the signal untouched and is returned.
GeneratorResult Fill(WaveSignal& signal, double dDuration, double dFreq, double dBand, TProgressBar* pBar,
                     GeneratorSeeding eSeeding, double dRate = kSampleRate);

}  // namespace CreateCommand
