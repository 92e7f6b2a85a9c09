#pragma once

#include <cmath>
#include <cstdint>

// Reads samples (16-bit, or doubles in the same units) at a fractional position by Lagrange interpolation through the 25 samples around
// it, in the first barycentric form: prod(c - j) * sum(s[j] * w[j] / (c - j)), c being the distance of x
// from the first node. Samples outside the array count as 0.
//
// Where a read is exact: a position within 0.0001 of an integer k returns samples[k] itself (0 outside
// the array), which also keeps the divisions away from a zero node distance. Within 12 samples of either
// end the polynomial runs through the zeros beyond that end, so edges fade. A position none of whose 25
// nodes lies inside the array (NaN, infinities and huge positions included) reads 0 without any integer
// conversion.
//
// The arithmetic keeps its designed order: both 25-term chains run from j = 0 upwards, each term is
// (sample * weight) / distance, and the two chains meet in one final product.
class CInterpolator {
 public:
  static constexpr int kNodes = 25;
  static constexpr int kHalf = 12;

  // Fills m_Weights: w[j] = (-1)^j / j! / (24 - j)!, the two divisions in this order.
  CInterpolator();

  const double* Weights() const { return m_Weights; }

  template <class T>
  double ReadAt(const T* pSamples, int nCount, double x) const {
    // No node inside the array: -13.5 < x < count + 11.5 is where k - 12 <= count - 1 and k + 12 >= 0.
    if (!(x > -13.5 && x < static_cast<double>(nCount) + 11.5)) return 0.0;
    const long long k = static_cast<long long>(x + 0.5);  // toward zero
    if (std::fabs(x - static_cast<double>(k)) < 0.0001) {
      return (k >= 0 && k < nCount) ? static_cast<double>(pSamples[k]) : 0.0;
    }
    const double c = x - static_cast<double>(k - 13) - 1;
    double dProd = 1;
    double dSum = 0;
    for (int j = 0; j < kNodes; ++j) {
      const double d = c - j;
      dProd = dProd * d;
      const long long iIdx = k - kHalf + j;
      if (iIdx >= 0 && iIdx < nCount) dSum = dSum + static_cast<double>(pSamples[iIdx]) * m_Weights[j] / d;
    }
    return dProd * dSum;
  }

 private:
  double m_Weights[kNodes];
};
