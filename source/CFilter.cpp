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

namespace {

typedef double Pair __attribute__((vector_size(16)));

// Rounds r0 .. r1 - 1 of the skewed order below with all ten sections busy: section i takes sample r - i,
// its input being what section i - 1 gave one round earlier (its y1 before this round). The sections go
// in pairs, one per lane, so that the states stay in registers; each lane computes what Process does.
void SteadyRoundsOfTen(CFilterSection* s, double* p, int r0, int r1) {
  constexpr int kPairs = 5;
  Pair y1[kPairs], y2[kPairs], a1[kPairs], a2[kPairs], g[kPairs];
  for (int k = 0; k < kPairs; ++k) {
    const CFilterSection& l = s[2 * k];
    const CFilterSection& h = s[2 * k + 1];
    y1[k] = Pair{l.m_dY1, h.m_dY1};
    y2[k] = Pair{l.m_dY2, h.m_dY2};
    a1[k] = Pair{l.m_dA1, h.m_dA1};
    a2[k] = Pair{l.m_dA2, h.m_dA2};
    g[k] = Pair{l.m_dGain, h.m_dGain};
  }
  for (int r = r0; r < r1; ++r) {
    Pair x[kPairs];
    const Pair in = {p[r], p[r]};
    x[0] = __builtin_shufflevector(in, y1[0], 0, 2);
#pragma GCC unroll 4
    for (int k = 1; k < kPairs; ++k) x[k] = __builtin_shufflevector(y1[k - 1], y1[k], 1, 2);
#pragma GCC unroll 5
    for (int k = 0; k < kPairs; ++k) {
      const Pair y = g[k] * x[k] - a1[k] * y1[k] - a2[k] * y2[k];
      y2[k] = y1[k];
      y1[k] = y;
    }
    p[r - 9] = y1[kPairs - 1][1];
  }
  // What the in-place order leaves in the samples for the rounds that follow: section i's last output.
  for (int i = 0; i < 9; ++i) p[r1 - 1 - i] = y1[i / 2][i % 2];
  for (int i = 0; i < 10; ++i) {
    s[i].m_dY1 = y1[i / 2][i % 2];
    s[i].m_dY2 = y2[i / 2][i % 2];
  }
}

}  // namespace

// A skewed order: while section i - 1 works on sample t + 1, section i works on sample t, so the
// sections' recursions run side by side instead of each sample queueing through all of them. Every
// section still sees its inputs in order and computes each output as Process does.
void CFilter::ProcessBlock(double* p, int n) {
  const int K = m_iCount;
  if (K <= 0 || n <= 0) return;
  CFilterSection* s = m_Sections;
  const int iRounds = n + K - 1;
  auto round = [&](int r) {
    const int iFirst = r - n + 1 > 0 ? r - n + 1 : 0;  // sections whose sample r - i is below n
    const int iLast = r < K - 1 ? r : K - 1;           // sections whose sample r - i is at least 0
    for (int i = iFirst; i <= iLast; ++i) p[r - i] = s[i].Process(p[r - i]);
  };
  // Rounds K - 1 .. n - 1 have every section busy; the generator's 10 sections have a kernel of their own.
  int r = 0;
  if (K == 10 && n >= K) {
    for (; r < K - 1; ++r) round(r);
    SteadyRoundsOfTen(s, p, K - 1, n);
    r = n;
  }
  for (; r < iRounds; ++r) round(r);
}
