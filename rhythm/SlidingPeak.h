#pragma once

#include <cmath>
#include <cstdint>

#include "rhythm/HeldSamples.h"

// RecentPeak for a run of consecutive samples at once: pPeaks[q] = RecentPeak(pSamples, iFrom + q) for
// q = 0 .. iTo - iFrom - 1 (0 <= iFrom <= iTo), the same values, without rescanning 20 samples per
// output. Reads the samples max(0, iFrom - 20) .. iTo - 2 only, keeps no state (any thread, any order of
// ranges) and uses about 12 KB of stack for 16-bit samples, 50 KB for doubles.
//
// The maximum of 20 is found by doubling: windows of 2, 4, 8 and 16, then 16 + 4 overlapping. A maximum
// is exact, so any grouping gives RecentPeak's value; indices before the start of the signal count as
// magnitude 0, which is where RecentPeak's running peak starts.
namespace SlidingPeakDetail {

constexpr int kWindow = 20;
constexpr int kChunk = 2048;  // outputs per pass over the stack buffers

// 16-bit magnitudes are kept negated (-|s| is -32768 .. 0, so -32768 needs no special case) and the
// maximum becomes a minimum of 16-bit values.
struct Int16Form {
  using Key = std::int16_t;
  using Peak = int;
  static Key FromSample(std::int16_t s) { return s < 0 ? s : static_cast<std::int16_t>(-s); }
  static Key Best(Key a, Key b) { return a < b ? a : b; }
  static Peak ToPeak(Key k) { return -k; }
};

// Doubles keep |s|; a NaN never wins RecentPeak's "greater than" and counts as 0 here, and |s| is
// never -0, so every peak has RecentPeak's bits.
struct DoubleForm {
  using Key = double;
  using Peak = double;
  static Key FromSample(double s) {
    const double m = std::fabs(s);
    return m > 0 ? m : 0.0;
  }
  static Key Best(Key a, Key b) { return a > b ? a : b; }
  static Peak ToPeak(Key k) { return k; }
};

// pSamples points at the sample iOrigin; only indices from iOrigin on are read, as many as the sound has.
template <class Form, class T>
void SlidingPeaksOf(const T* pSamples, int iOrigin, int iFrom, int iTo, typename Form::Peak* pPeaks) {
  using Key = typename Form::Key;
  // w[k] holds the key of sample iBase - kWindow + k; each doubling step shortens the valid part by the
  // width it adds.
  Key w[kChunk + kWindow], m2[kChunk + kWindow], m4[kChunk + kWindow];
  for (int iBase = iFrom; iBase < iTo; iBase += kChunk) {
    const int n = iTo - iBase < kChunk ? iTo - iBase : kChunk;
    const int iLen = n + kWindow - 1;  // samples iBase - 20 .. iBase + n - 2
    const int iZeros = iBase < kWindow ? kWindow - iBase : 0;  // before the first sample
    for (int k = 0; k < iZeros && k < iLen; ++k) w[k] = Key(0);
    for (int k = iZeros; k < iLen; ++k) w[k] = Form::FromSample(pSamples[iBase - kWindow + k - iOrigin]);
    for (int k = 0; k + 1 < iLen; ++k) m2[k] = Form::Best(w[k], w[k + 1]);    // width 2
    for (int k = 0; k + 3 < iLen; ++k) m4[k] = Form::Best(m2[k], m2[k + 2]);  // width 4
    for (int k = 0; k + 7 < iLen; ++k) w[k] = Form::Best(m4[k], m4[k + 4]);   // width 8
    for (int k = 0; k + 15 < iLen; ++k) m2[k] = Form::Best(w[k], w[k + 8]);   // width 16
    for (int q = 0; q < n; ++q) pPeaks[iBase - iFrom + q] = Form::ToPeak(Form::Best(m2[q], m4[q + 16]));  // 16 + 4
  }
}

}  // namespace SlidingPeakDetail

inline void SlidingPeaks(const std::int16_t* pSamples, int iFrom, int iTo, int* pPeaks) {
  SlidingPeakDetail::SlidingPeaksOf<SlidingPeakDetail::Int16Form>(pSamples, 0, iFrom, iTo, pPeaks);
}

inline void SlidingPeaks(const double* pSamples, int iFrom, int iTo, double* pPeaks) {
  SlidingPeakDetail::SlidingPeaksOf<SlidingPeakDetail::DoubleForm>(pSamples, 0, iFrom, iTo, pPeaks);
}

// The same over a held part of the sound, which must hold the 20 samples before iFrom that the sound has.
inline void SlidingPeaks(const HeldSamples<std::int16_t>& held, int iFrom, int iTo, int* pPeaks) {
  SlidingPeakDetail::SlidingPeaksOf<SlidingPeakDetail::Int16Form>(held.pFirst, held.iFirst, iFrom, iTo, pPeaks);
}

inline void SlidingPeaks(const HeldSamples<double>& held, int iFrom, int iTo, double* pPeaks) {
  SlidingPeakDetail::SlidingPeaksOf<SlidingPeakDetail::DoubleForm>(held.pFirst, held.iFirst, iFrom, iTo, pPeaks);
}
