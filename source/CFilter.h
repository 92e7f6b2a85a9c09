#pragma once

#include "source/CFilterSection.h"

constexpr int Max_Filter_Power = 40;

// A maximally flat band-pass: a cascade of all-pole second-order sections with one common input gain.
// Its squared magnitude is 1 / (1 + X^(2n)) with X = (cos w - cos w0 cos wB) / (sin w0 sin wB), -3 dB at
// |f0 - B| and f0 + B. A local helper of one generation: designed, reset, then run sample by sample.
class CFilter {
 public:
  CFilter();

  // Computes the section count iPower/2, the coefficients and the gain for centre dFreq and half-width
  // dBand (cycles per sample); the running sections are not touched. Returns false when the poles cannot
  // be placed (a band so narrow that it vanishes in double precision, a frequency that is not finite,
  // no section at all): the filter must then not be run. A power above 2*Max_Filter_Power ends the
  // process.
  virtual bool Design(double dFreq, double dBand, int iPower);
  // Clears the state of the sections in use and loads them with the designed coefficients. Process
  // and ProcessBlock run the loaded sections: Reset comes between Design and them.
  virtual void Reset();

  double Process(double x) {
    for (int i = 0; i < m_iCount; ++i) x = m_Sections[i].Process(x);
    return x;
  }
  // Runs p[0..n-1] through the cascade in place: the values n calls of Process would give, faster.
  void ProcessBlock(double* p, int n);

  int SectionCount() const { return m_iCount; }
  const double* A1() const { return m_dA1; }
  const double* A2() const { return m_dA2; }
  double Gain() const { return m_dGain; }

 private:
  int m_iCount;
  double m_dA1[Max_Filter_Power];
  double m_dA2[Max_Filter_Power];
  double m_dGain;
  CFilterSection m_Sections[Max_Filter_Power / 2];
};
