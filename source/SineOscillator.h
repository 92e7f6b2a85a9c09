#pragma once

#include <cmath>

// A sine by rotation: each step turns (s, c) = amplitude * (sin phi, cos phi) by -theta, theta =
// arccos(cos omega) in 0..pi, so a frequency above half the rate folds. From phase 0 the values are
// -amplitude * sin(k * theta). Four multiplications and two additions per value, no sine per value.
class SineOscillator {
 public:
  SineOscillator(double dAmplitude, double dOmega, double dPhase)
      : m_dS(0.0), m_dC(0.0), m_dCosStep(std::cos(dOmega)), m_dSinStep(0.0), m_dAmplitude(dAmplitude) {
    m_dSinStep = std::sqrt(1 - m_dCosStep * m_dCosStep);
    SetPhase(dPhase);
  }

  void SetPhase(double dPhase) {
    m_dS = m_dAmplitude * std::sin(dPhase);
    m_dC = m_dAmplitude * std::cos(dPhase);
  }

  // The current value (and amplitude * cos phi through pCosValue when given), then one step on.
  void Next(double& dValue, double* pCosValue = nullptr) {
    dValue = m_dS;
    if (pCosValue) *pCosValue = m_dC;
    const double t = m_dS * m_dCosStep - m_dC * m_dSinStep;
    m_dC = m_dS * m_dSinStep + m_dC * m_dCosStep;
    m_dS = t;
  }

  // False when omega gives no usable step (an infinite or NaN frequency).
  bool StepIsFinite() const { return std::isfinite(m_dCosStep) && std::isfinite(m_dSinStep); }

 private:
  double m_dS;
  double m_dC;
  double m_dCosStep;
  double m_dSinStep;  // the non-negative root sqrt(1 - cos^2 omega)
  double m_dAmplitude;
};
