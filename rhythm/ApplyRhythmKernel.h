#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "rhythm/HeldSamples.h"

class CInterpolator;

// The rhythm pass's amplitude factor for a modulation value A: 20^(A - 1), the exponent rounded to double
// before the library's pow is taken.
inline double RhythmGain(double dA) { return std::pow(20.0, (dA * 10 - 10) * 0.1); }

// The same law at a depth: 20^((A - 1) x dDepth). Depth 1 is the expression above itself, untouched.
inline double RhythmGain(double dA, double dDepth) {
  if (dDepth == 1) return RhythmGain(dA);
  return std::pow(20.0, (dA * 10 - 10) * 0.1 * dDepth);
}

// 16-bit samples converted to double, kept from one ReadAtBatch call to the next, for reads that spread too
// far for one block's own conversion: the Frequency kinds' positions swing by tens of thousands of
// samples within a block, yet move on slowly, so one conversion serves many blocks. One per thread.
class KeptSamples {
 public:
  static constexpr int kCapacity = 1 << 16;

  // The room, made once by whoever owns it (it may throw std::bad_alloc); without it ReadAtBatch gathers
  // widely spread reads sample by sample as before.
  void Allocate() { m_pValues.reset(new double[kCapacity]); }
  bool HasRoom() const { return m_pValues != nullptr; }
  // Keeps nothing: what was kept may no longer be the sound's (a stream's buffer reused for a new sound).
  void Forget() { m_pSource = nullptr; }

  // The samples [iLo, iHi] (at most kCapacity of them, all held) as doubles; returns the first kept
  // sample's index, whose value *ppAt then points at. Needs the room.
  long long Cover(const HeldSamples<std::int16_t>& held, long long iLo, long long iHi, const double** ppAt);

 private:
  std::unique_ptr<double[]> m_pValues;
  const std::int16_t* m_pSource = nullptr;
  int m_iFirst = 0;  // with m_pSource, where the sound's samples are held: a kept index keeps its value
  long long m_iLo = 0;
  long long m_nKept = 0;
};

// pY[q] = interpolator.ReadAt(pSamples, nCount, pX[q]) for q = 0 .. n - 1, bit for bit: several positions
// are evaluated side by side, one vector lane per position, and each lane keeps ReadAt's own order of
// operations (compiled without contraction into fused multiply-adds). pKept (may be null) keeps converted
// samples for blocks whose reads spread widely; it changes the speed only, never the result.
void ReadAtBatch(const CInterpolator& interpolator, const std::int16_t* pSamples, int nCount, const double* pX,
                 int n, double* pY, KeptSamples* pKept = nullptr);
void ReadAtBatch(const CInterpolator& interpolator, const double* pSamples, int nCount, const double* pX, int n,
                 double* pY);

// The same over the held part of a sound: a node that is not held reads 0, as one beyond the ends does, so
// the reads whose nodes are all held give the whole sound's very bits.
void ReadAtBatch(const CInterpolator& interpolator, const HeldSamples<std::int16_t>& held, const double* pX, int n,
                 double* pY, KeptSamples* pKept = nullptr);
void ReadAtBatch(const CInterpolator& interpolator, const HeldSamples<double>& held, const double* pX, int n,
                 double* pY);

// The mean's removal over n values: each value's magnitude taken into fPeakBefore, the value replaced by
// float(value - dMean), its magnitude taken into fPeakAfter, as PeakWith does (a NaN is passed over), both
// peaks starting at 0. Lane-wise: a largest magnitude does not depend on the order it is looked for in.
void RemoveMean(float* p, int n, double dMean, float& fPeakBefore, float& fPeakAfter);

// pA[q] = the envelope's ValueAt(pPhase[q]) on the n points p, times dMag, bit for bit, for q = 0 .. nCount
// - 1, lane-wise. pNodePhase[i] is i / (n - 1) for i = 0 .. n - 2.
void EnvelopeBatch(const double* p, int n, const double* pNodePhase, double dMag, const double* pPhase, int nCount,
                   double* pA);
