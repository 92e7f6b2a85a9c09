#pragma once

// One all-pole second-order section: y = gain*x - a1*y1 - a2*y2.
class CFilterSection {
 public:
  double Process(double x) {
    const double y = m_dGain * x - m_dA1 * m_dY1 - m_dA2 * m_dY2;
    m_dY2 = m_dY1;
    m_dY1 = y;
    return y;
  }

  double m_dY1 = 0.0;  // the previous output
  double m_dY2 = 0.0;  // the output before that
  double m_dA1 = 0.0;
  double m_dA2 = 0.0;
  double m_dGain = 0.0;
};
