#pragma once

#include "rhythm/ChannelLink.h"
#include "rhythm/RhythmParameters.h"

class Block;
class SeamlessCo;
class TProgressBar;

// The rhythm pass over nChannels planar channels of nSamples doubles (16-bit units), results into ppOut[ch],
// each channel's mean removed. One channel is the one-channel pass whatever eLink says.
//
// All: the in-order part (periods and their draws, magnitudes, seam, hold) runs once over the control
// signal c[i], the sum in double of the channels' samples at i in channel order; each channel is evaluated
// from its own samples at the same gains and read positions.
// Each: channel 0's whole pass, then channel 1's, ..., all drawing in turn from the shared random source;
// the envelope's seam carries from one channel's pass to the next as from one pass to the next.
void ApplyRhythmChannels(const double* const* ppChannels, int nChannels, int nSamples, double dFs,
                         const RhythmParameters& params, ChannelLink eLink, SeamlessCo& envelope,
                         const Block& modulator, TProgressBar* pBar, float* const* ppOut);
