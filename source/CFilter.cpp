#include "source/CFilter.h"

#include <cmath>

#include "platform/ContractCheck.h"
#include "source/SectionPowerGain.h"

namespace {

constexpr const char* kSource = "CFilter";

}  // namespace

CFilter::CFilter() : m_iCount(0), m_dA1{}, m_dA2{}, m_dGain(0.0) {}

// Section i has the pole pair p, conj(p) with (p + 1/p)/2 = re +- j*im, the stable root: p + conj(p) = b,
// |p|^2 = 1/A^2. The gain makes the squared magnitude exactly 1 at fc.
bool CFilter::Design(double dFreq, double dBand, int iPower) {
  CONTRACT_CHECK(iPower <= 2 * Max_Filter_Power, "Power<= 2*Max_Filter_Power", kSource);
  const int n = iPower / 2;
  m_iCount = n;
  if (n < 1) return false;
  const double w0 = 6.283185307179586 * dFreq;
  const double wB = 6.283185307179586 * dBand;
  const double C = std::cos(w0) * std::cos(wB);
  const double S = std::sin(w0) * std::sin(wB);
  const double fc = std::atan(std::sqrt(1 - C * C) / C) * 0.15915494309189535;
  const double h = 3.141592653589793 / n;
  double L = 0.0;
  for (int i = 0; i < n; ++i) {
    const double theta = i * h + h * 0.5;
    const double re = C + S * std::cos(theta);
    const double im = S * std::sin(theta);
    const double u = 1 - (re * re + im * im);
    const double v = (std::sqrt(u * u + 4 * im * im) - u) * 0.5;
    const double A = std::sqrt(v + 1) + std::sqrt(v);
    if (v == 0 || A == 0) return false;
    double b = 2 * std::sqrt(1 - im * im / v) / A;
    if (re < 0) b = -b;
    m_dA1[i] = -b;
    m_dA2[i] = 1 / (A * A);
    if (!std::isfinite(m_dA1[i]) || !std::isfinite(m_dA2[i])) return false;
    L += std::log(SectionPowerGain(&m_dA1[i], &m_dA2[i], 1, 1.0, fc));
  }
  m_dGain = std::exp(-L / (2 * n));
  return std::isfinite(m_dGain) && m_dGain != 0.0;
}

void CFilter::Reset() {
  // The design admits up to 2*Max_Filter_Power, but only Max_Filter_Power/2 sections can run.
  CONTRACT_CHECK(m_iCount <= Max_Filter_Power / 2, "m_iCount<=Max_Filter_Power/2", kSource);
  for (int i = 0; i < m_iCount; ++i) {
    CFilterSection& s = m_Sections[i];
    s.m_dY1 = s.m_dY2 = 0.0;
    s.m_dA1 = m_dA1[i];
    s.m_dA2 = m_dA2[i];
    s.m_dGain = m_dGain;
  }
}

// A skewed order: while section i - 1 works on sample t + 1, section i works on sample t, so the
// sections' recursions run side by side instead of each sample queueing through all of them. Every
// section still sees its inputs in order and computes each output as Process does.
void CFilter::ProcessBlock(double* p, int n) {
  const int K = m_iCount;
  if (K <= 0 || n <= 0) return;
  CFilterSection* s = m_Sections;
  const int iRounds = n + K - 1;
  for (int r = 0; r < iRounds; ++r) {
    const int iFirst = r - n + 1 > 0 ? r - n + 1 : 0;  // sections whose sample r - i is below n
    const int iLast = r < K - 1 ? r : K - 1;           // sections whose sample r - i is at least 0
    for (int i = iFirst; i <= iLast; ++i) p[r - i] = s[i].Process(p[r - i]);
  }
}
