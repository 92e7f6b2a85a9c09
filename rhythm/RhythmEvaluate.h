#pragma once

#include <vector>

#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/RecentPeak.h"
#include "rhythm/RhythmInOrder.h"

// The rhythm pass's evaluation: from a slice of the in-order part, every sample's A, gain, read position
// and value, channel by channel. The batch pass and the stream both run it; it reads the samples only
// through PassInputs (the held part of the sound), so either gives the same bits.
namespace rhythmpass {

constexpr int kSub = 2048;  // samples evaluated together: the scratch arrays stay in cache

// RecentPeak's result for the sample form T: int for 16-bit samples, double for doubles.
template <class T>
using PeakOf = decltype(RecentPeak(static_cast<const T*>(nullptr), 0));

template <class T>
struct Scratch {
  double dA[kSub];
  double dGain[kSub];
  double dPos[kSub];
  double dRead[kSub];
  double dMag[kSub];           // magCur per sample, for Distortion
  PeakOf<T> peak[kSub];        // the recent peak per sample, for Distortion
  std::vector<double> points;  // the envelope's points; the seam is set per segment
  KeptSamples kept;            // converted samples for widely spread reads (the Frequency kinds')
};

// The kinds whose read positions follow the modulator, and so spread widely.
inline bool UsesModulator(int iKind) { return iKind == rkFrequency || iKind == rkAmpFreq; }

// A thread's scratch made ready for the pass: the envelope's points, and the room for widely spread reads.
template <class T>
void PrepareScratch(Scratch<T>& sc, const SeamlessCo& envelope, int nPoints, int iKind) {
  sc.points.assign(envelope.Data(), envelope.Data() + nPoints);
  if (UsesModulator(iKind) && !sc.kept.HasRoom()) sc.kept.Allocate();
}

// The samples [c0, c1) (at most kSub, within slice) of every channel: y (unrounded) into ppY[ch], indexed
// from c0, and its single-precision value into ppOut[ch][c0 - iOutFirst + q]. iSeg (0 for the slice's
// first range) and dRunA (slice.dCarryA then) carry from one range of the slice to the next.
template <class T>
void EvaluateRange(const PassInputs<T>& in, const Slice& slice, int c0, int c1, int& iSeg, double& dRunA,
                   Scratch<T>& sc, float* const* ppOut, double* const* ppY, int iOutFirst = 0);

}  // namespace rhythmpass
