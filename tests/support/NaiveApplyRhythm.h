#pragma once

#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/Deviate.h"
#include "rhythm/RecentPeak.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"

// The rhythm pass written straight down, one sample after the other, every operation in its designed
// order and precision, over 16-bit samples or doubles in the same units: the baseline of the benchmarks
// and the reference of the bit-exact tests. Kept deliberately plain; the fast path must reproduce its
// every output bit. pControl drives the hold (the source itself, or the channels' sum of a linked pass);
// everything else reads pSamples.
template <class T>
inline void NaiveApplyRhythmOver(const T* pControl, const T* pSamples, int nSamples, double dFs,
                                 const RhythmParameters& params, SeamlessCo& envelope, const Block& modulator,
                                 TProgressBar* pBar, float* pOut) {
  const double P = params.dPeriod;
  const double tdev = params.dTimeDev;
  const double mdev = params.dMagnDev;
  const double D = params.dMaxDelay;
  const int kind = params.iKind;

  double t0 = 0;
  double Pcur = Deviate(tdev, P);
  double nextStart = Pcur;  // the grid's: period k ends at k P + a deviated P
  long long nEnded = 0;
  double magCur = Deviate(mdev, 1);
  double gain = 1;
  double magNext = Deviate(mdev, 1);
  double A = 0;
  bool hold = false;
  bool sign = false;
  double sum = 0;
  {
    const double e0 = envelope[0];
    if (magCur != 0) envelope.SetSeam(magNext * e0 / magCur);
  }
  TProgressWrapper progress(pBar, nSamples);
  const CInterpolator interpolator;
  const int n = modulator.GetSize();

  for (int i = 0; i < nSamples; ++i) {
    progress.Step();
    double t = i / dFs - t0;
    const double x = pSamples[i];
    const double c = pControl[i];
    while (t >= Pcur) {
      t = t - Pcur;
      if (params.eTiming == PeriodTiming::Grid) {
        t0 = nextStart;
        ++nEnded;
        nextStart = static_cast<double>(nEnded) * P + Deviate(tdev, P);
        Pcur = nextStart - t0;
      } else {
        t0 = t0 + Pcur;
        Pcur = Deviate(tdev, P);
      }
      magCur = magNext;
      magNext = Deviate(mdev, 1);
      const double e0 = envelope[0];
      if (magCur != 0) envelope.SetSeam(magNext * e0 / magCur);
      hold = true;
      sign = (c >= 0);
    }
    if (hold && (c > 0) != sign) hold = false;
    if (!hold) {
      A = envelope.ValueAt(t / Pcur) * magCur;
      gain = params.dDepth == 1 ? std::pow(20.0, (A * 10 - 10) * 0.1)
                                : std::pow(20.0, (A * 10 - 10) * 0.1 * params.dDepth);
    }
    double y = 0;
    switch (kind) {
      case rkAmplitude:
        y = x * gain;
        break;
      case rkDetonation:
        y = interpolator.ReadAt(pSamples, nSamples, i - (A - 0.5) * D);
        break;
      case rkAmpDet:
        y = interpolator.ReadAt(pSamples, nSamples, i - (A - 0.5) * D) * gain;
        break;
      case rkDistortion: {
        const double L = RecentPeak(pSamples, i) * gain;
        if (std::fabs(x / magCur) > L) {
          y = x > 0 ? L : -L;
        } else {
          y = x;
        }
        break;
      }
      case rkFrequency:
      case rkAmpFreq: {
        const double m = modulator.Data()[i % n];
        y = interpolator.ReadAt(pSamples, nSamples, i - m / (gain + 0.0001) * D);
        if (kind == rkAmpFreq) y = y * gain;
        break;
      }
    }
    pOut[i] = static_cast<float>(y);
    sum = sum + y;
  }
  const double mean = sum / nSamples;
  for (int i = 0; i < nSamples; ++i) pOut[i] = static_cast<float>(pOut[i] - mean);
}

template <class T>
inline void NaiveApplyRhythm(const T* pSamples, int nSamples, double dFs, const RhythmParameters& params,
                             SeamlessCo& envelope, const Block& modulator, TProgressBar* pBar, float* pOut) {
  NaiveApplyRhythmOver(pSamples, pSamples, nSamples, dFs, params, envelope, modulator, pBar, pOut);
}
