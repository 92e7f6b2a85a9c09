/*
 * Multiplies up, section by section, the squared gain over the denominator's squared magnitude at
 * z = e^(iw).
 */
#include "source/SectionPowerGain.h"

#include <cmath>

double SectionPowerGain(const double* a1, const double* a2, int iCount, double dGain, double dFreq) {
  const double w = 6.283185307179586 * dFreq;
  const double c1 = std::cos(w), s1 = std::sin(w);
  const double c2 = std::cos(2 * w), s2 = std::sin(2 * w);
  double r = 1.0;
  for (int i = 0; i < iCount; ++i) {
    const double R = 1 + a1[i] * c1 + a2[i] * c2;
    const double I = -a1[i] * s1 - a2[i] * s2;
    // With a1 = -1, a2 = 0.25, dGain = 0.25 and w = 0, R is 0.25 and r stays 1.
    r = dGain * dGain * r / (R * R + I * I);
  }
  return r;
}
