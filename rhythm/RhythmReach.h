#pragma once

#include "rhythm/RhythmParameters.h"

class Block;
class SeamlessCo;

// How far the rhythm pass's reads reach around the sample being evaluated, for one pass's settings: the
// samples it needs ahead (a stream's latency) and behind (the history it keeps).
//
// A = envelope value * magnitude lies within the envelope's points, the seams the magnitudes can make and
// 0 (A before the first period is set); the magnitudes lie within 1 -+ half the magnitude deviation.
// Detonation and Amp+Det read at i - (A - 0.5) * D: ahead (0.5 - A) * D at most, D / 2 for A in [0, 1].
// Frequency and Amp+Freq read at i - m / (gain + 0.0001) * D, gain = 20^(A - 1) >= 20^(Amin - 1) (1 before
// the first period): max|m| * |D| / (20^(Amin - 1) + 0.0001) either way, about 20 * max|m| * D for A >= 0.
// Each read needs the interpolator's 12 nodes either side and rounds to the nearest node: 13 more, and
// one for the rounding of the positions. Distortion looks 20 samples back, Amplitude nowhere.
//
// Where the bound is not finite or exceeds kMaxReach (a magnitude deviation of 200% or more lets a
// magnitude reach 0, so the seam, and A, are unbounded; or a huge delay) the reach is kMaxReach, and
// nodes beyond it read as 0, as nodes beyond the sound's ends do: only then do a stream's values differ
// from the batch pass's.
struct RhythmReach {
  static constexpr int kMaxReach = 1 << 20;
  int iAhead = 0;
  int iBehind = 0;
};

RhythmReach ReachOf(const RhythmParameters& params, const SeamlessCo& envelope, const Block& modulator);
