#pragma once

#include <cstdint>

#include "rhythm/RhythmParameters.h"

class Block;
class SeamlessCo;
class TProgressBar;

// The rhythm pass: imposes the envelope on nSamples 16-bit samples, period by period, and writes the
// nSamples single-precision results, their mean removed, into pOut (the caller's buffer). The samples are
// only read. The envelope's seam is overwritten, the shared random source advances, and pBar (may be
// null) steps about a hundred times and returns to 0. The modulator is read cyclically by the kinds
// Frequency and Amp+Freq (it must then hold at least one value) and ignored otherwise.
//
// The outputs are bit-identical to the in-order evaluation whatever params.iThreads is: the periods with
// their draws, the seam and the holds are found in order on the calling thread, as is the sum for the mean;
// the envelope values, gains, interpolated reads and products are spread over lanes and threads, and so is
// the removal of the mean. Beyond pOut the pass allocates constant space per thread; threads that cannot
// be started are done without. A result that is only the rounding residue of removing a constant's mean
// (MeanResidue.h) comes out as zeros.
void ApplyRhythm(const std::int16_t* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                 SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut);

// The same pass over samples held as doubles in 16-bit units (full resolution). Integer-valued samples give
// the very bits of the 16-bit form.
void ApplyRhythm(const double* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                 SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut);

// One rhythm for nChannels channels of nSamples each: the in-order part (periods, draws, seam, hold) runs
// once over pControl; every channel is then evaluated from its own samples at the same gains and read
// positions into ppOut[ch], and loses its own mean. pControl may be one of the channels.
void ApplyRhythmLinked(const double* pControl, const double* const* ppChannels, int nChannels, int nSamples,
                       double dFs, const RhythmParameters& params, SeamlessCo& envelope, const Block& modulator,
                       TProgressBar* pBar, float* const* ppOut);
