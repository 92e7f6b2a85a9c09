#pragma once

#include <cstdint>

// RecentPeak for a run of consecutive samples at once: pPeaks[q] = RecentPeak(pSamples, iFrom + q) for
// q = 0 .. iTo - iFrom - 1 (0 <= iFrom <= iTo), the same integers, without rescanning 20 samples per
// output. Reads the samples max(0, iFrom - 20) .. iTo - 2 only, keeps no state (any thread, any order of
// ranges) and uses about 12 KB of stack.
//
// The magnitudes are kept negated in 16 bits (-|s| is -32768 .. 0, so -32768 needs no special case)
// and the maximum of 20 becomes a minimum of negated values by doubling: windows of 2, 4, 8 and 16, then
// 16 + 4 overlapping. A maximum is exact, so any grouping gives RecentPeak's value; indices before the
// start of the signal count as magnitude 0, which is where RecentPeak's running peak starts.
namespace SlidingPeakDetail {

constexpr int kWindow = 20;
constexpr int kChunk = 2048;  // outputs per pass over the stack buffers

inline std::int16_t Min16(std::int16_t a, std::int16_t b) { return a < b ? a : b; }

}  // namespace SlidingPeakDetail

inline void SlidingPeaks(const std::int16_t* pSamples, int iFrom, int iTo, int* pPeaks) {
  using namespace SlidingPeakDetail;
  // w[k] holds the negated magnitude of sample iBase - kWindow + k; each doubling step shortens the
  // valid part by the width it adds.
  std::int16_t w[kChunk + kWindow], m2[kChunk + kWindow], m4[kChunk + kWindow];
  for (int iBase = iFrom; iBase < iTo; iBase += kChunk) {
    const int n = iTo - iBase < kChunk ? iTo - iBase : kChunk;
    const int iLen = n + kWindow - 1;  // samples iBase - 20 .. iBase + n - 2
    const int iZeros = iBase < kWindow ? kWindow - iBase : 0;  // before the first sample
    for (int k = 0; k < iZeros && k < iLen; ++k) w[k] = 0;
    for (int k = iZeros; k < iLen; ++k) {
      const std::int16_t s = pSamples[iBase - kWindow + k];
      w[k] = s < 0 ? s : static_cast<std::int16_t>(-s);
    }
    for (int k = 0; k + 1 < iLen; ++k) m2[k] = Min16(w[k], w[k + 1]);      // width 2
    for (int k = 0; k + 3 < iLen; ++k) m4[k] = Min16(m2[k], m2[k + 2]);    // width 4
    for (int k = 0; k + 7 < iLen; ++k) w[k] = Min16(m4[k], m4[k + 4]);     // width 8
    for (int k = 0; k + 15 < iLen; ++k) m2[k] = Min16(w[k], w[k + 8]);     // width 16
    for (int q = 0; q < n; ++q) pPeaks[iBase - iFrom + q] = -Min16(m2[q], m4[q + 16]);  // 16 + 4 = 20
  }
}
