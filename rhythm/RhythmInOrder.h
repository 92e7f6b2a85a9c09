#pragma once

#include <cstdint>

#include "platform/TProgressWrapper.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/HeldSamples.h"
#include "rhythm/PeriodTiming.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"

// The rhythm pass's in-order part and what it hands to the evaluation: the periods with their draws, the
// seams and the holds run sample after sample, and are recorded per slice as segments, so that the
// evaluation of the samples' values can run on any thread.
namespace rhythmpass {

constexpr int kMaxSegments = 64;  // runs of one period per slice; a slice that fills them ends early

// T is the sample form: 16-bit integers or doubles in the same units.
template <class T>
struct PassInputs {
  const T* pControl;           // what the in-order part reads: the source, or the channels' sum
  const T* const* ppChannels;  // what the evaluation reads, channel by channel
  int nChannels;
  int nSamples;                // the samples held end here: the sound's length, or a stream's samples so far
  double dFs;
  RhythmParameters params;
  const double* pModulator;
  int nModulator;
  const CInterpolator* pInterpolator;
  int nPoints;              // envelope points, the seam included
  const double* pNodePhase;  // i / (nPoints - 1) for every point i
  int iFirst = 0;            // the sample pControl and ppChannels[ch] point at: a stream holds a moving part
};

// The held samples of channel ch (the indices are the sound's).
template <class T>
inline HeldSamples<T> HeldChannel(const PassInputs<T>& in, int ch) {
  return {in.ppChannels[ch], in.iFirst, in.nSamples};
}

// What runs in order: the periods and magnitudes with their draws, the seam and the hold.
struct SequentialState {
  PeriodClock clock;
  double dT0 = 0;
  double dPcur = 0;
  double dMagCur = 0;
  double dMagNext = 0;
  bool bHold = false;
  bool bSign = false;
  bool bSet = false;  // whether any sample has set A and the gain yet (before that the gain is 1)
  // The last sample that set A, and whether its A is already known (it is needed once a hold begins,
  // read with the seam that was in place for it).
  double dLastT = 0;
  double dLastPcur = 0;
  double dLastMag = 0;
  bool bHeldKnown = true;
  double dHeldA = 0;
};

// A run of samples within one period: everything the evaluation needs to find their A.
struct Segment {
  int iBegin;      // first sample
  int iFree;       // samples iBegin .. iFree - 1 are held (keep the A before them)
  double dT0;
  double dPcur;
  double dMag;     // magCur
  double dSeam;
  double dTFirst;  // the time within the period of sample iBegin (after a boundary, as the loop left it)
};

// Consecutive samples as the in-order part describes them: one segment per period touched.
struct Slice {
  int iStart = 0;
  int iCount = 0;
  int iUnit = 0;       // leading samples whose gain is still the initial 1 (A = 0)
  double dCarryA = 0;  // A held into the slice's first samples
  int nSegments = 0;
  Segment seg[kMaxSegments];
};

// Makes A at the end of the current period (seam * magCur) meet A at the start of the next one.
inline void UpdateSeam(SeamlessCo& envelope, double dMagCur, double dMagNext) {
  const double e0 = envelope[0];
  if (dMagCur != 0) envelope.SetSeam(dMagNext * e0 / dMagCur);
}

// The time of sample i within the period that started at t0, as the in-order pass forms it.
template <class T>
inline double TimeAt(const PassInputs<T>& in, double dT0, int i) {
  return i / in.dFs - dT0;
}

// The in-order part for up to nMax samples from iStart: period boundaries with their draws and seam
// updates, and the holds, recorded as segments. Returns the samples taken (fewer when the segments ran out).
// T is std::int16_t or double.
template <class T>
int RunInOrder(const PassInputs<T>& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
               Slice& slice, int iStart, int nMax);

}  // namespace rhythmpass
