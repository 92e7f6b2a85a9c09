#pragma once

#include <cmath>

#include "rhythm/MorphCoeffs.h"

// The rhythm envelope: one editable point per pixel column of its strip, plus the seam, a last point at
// phase 1 that the rhythm pass sets so that one period meets the next without a step. Point i lies at
// phase i / GetCount().
class SeamlessCo : public MorphCoeffs {
 public:
  // As many editable points as the image is wide, plus the seam.
  SeamlessCo(TImage* pImage, double dInit);
  // iPoints editable points plus the seam, bound to no image.
  SeamlessCo(int iPoints, double dInit);

  int GetCount() const override { return m_iCount - 1; }
  void SetCount(int n) override { m_iCount = n + 1; }

  void SetSeam(double dValue) { Data()[m_iCount - 1] = dValue; }

  // The curve at a phase, linear between points. A phase that is not >= 0 (NaN included) reads point 0,
  // one above 1 the seam. The weight t is held in single precision and 1 - t is formed in single
  // precision as well; both products and their sum are double.
  double ValueAt(double dPhase) const {
    const int n = m_iCount;
    const double* p = Data();
    if (!(dPhase >= 0.0)) dPhase = 0.0;
    if (dPhase > 1.0) dPhase = 1.0;
    const int i = static_cast<int>(std::floor((n - 1) * dPhase));
    if (i >= n - 1) return p[i];
    const float t = static_cast<float>((dPhase - static_cast<double>(i) / (n - 1)) * (n - 1));
    return p[i + 1] * t + p[i] * (1 - t);
  }
};
