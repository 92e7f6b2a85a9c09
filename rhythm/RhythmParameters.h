#pragma once

#include "rhythm/PeriodTiming.h"

// The modulation kinds, in the order of the window's modulation choice.
enum RhythmKind : int {
  rkAmplitude = 0,   // "Amplitude": gain
  rkDetonation = 1,  // "Detonation": time shift by the envelope
  rkAmpDet = 2,      // "Amp+Det": time shift and gain
  rkDistortion = 3,  // "Distortion": clipping at the recent peak times the gain
  rkFrequency = 4,   // "Frequency": time shift by the modulator, widest where the gain is low
  rkAmpFreq = 5,     // "Amp+Freq": that, times the gain
};

// The parameters of one rhythm pass. No range check is made: negative and huge values are used as they
// are (the Rhythm command refuses a period shorter than one sample before the pass).
struct RhythmParameters {
  double dPeriod = 1;    // nominal period P, seconds
  double dTimeDev = 0;   // relative time deviation (percentage * 0.01)
  double dMagnDev = 0;   // relative magnitude deviation (percentage * 0.01)
  double dMaxDelay = 0;  // maximum delay D, samples
  int iKind = rkAmplitude;
  PeriodTiming eTiming = PeriodTiming::Drift;  // how the periods follow each other
  double dDepth = 1;     // the gain law's depth: gain = 20^((A - 1) x dDepth); 1 is the window's law
  // Threads of the pass, the calling one included: it runs the in-order part and the sum, the others
  // evaluate the per-sample reads and products. Any count gives the same bits.
  int iThreads = 1;
};
