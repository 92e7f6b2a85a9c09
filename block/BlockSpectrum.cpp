// Operations on spectra and on transformed signals. A dmComp block of N elements holds H = N/2 complex
// pairs (element k, element H+k); pair 0 is (DC value, Nyquist value).

#include <cmath>

#include "block/Block.h"
#include "platform/ContractCheck.h"

namespace {

constexpr const char* kSource = "Block";
constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;

}  // namespace

Block& Block::SignedSqrt() {
  double* p = m_pData.get();
  for (int i = 0; i < m_iSize; ++i) p[i] = p[i] >= 0.0 ? std::sqrt(p[i]) : -std::sqrt(-p[i]);
  return *this;
}

Block& Block::Differentiate() {
  double* p = m_pData.get();
  for (int i = m_iSize - 1; i >= 1; --i) p[i] -= p[i - 1];
  if (m_iSize > 0) p[0] = 0.0;
  return *this;
}

void Block::ToPolar(Block& bMagn, Block& bPhase) const {
  const int H = m_iSize / 2;
  if (bMagn.GetSize() != H) bMagn.Resize(H);
  if (bPhase.GetSize() != H) bPhase.Resize(H);
  const double* p = m_pData.get();
  for (int k = 0; k < H; ++k) {
    const double re = p[k], im = p[H + k];
    bMagn.m_pData[k] = std::sqrt(re * re + im * im);
    bPhase.m_pData[k] = re == 0.0 && im == 0.0 ? 0.0 : std::atan2(-im, re) * kDegrees;
  }
  bMagn.m_dOrigin = bPhase.m_dOrigin = m_dOrigin;
  bMagn.m_dStep = bPhase.m_dStep = m_dStep;
}

Block& Block::FromPolar(const Block& bMagn, const Block& bPhase) {
  const int nk = bMagn.GetSize();
  CONTRACT_CHECK(bPhase.GetSize() == nk, "bPhase.GetSize() == nk", kSource);
  if (m_iSize != 2 * nk) Resize(2 * nk);
  double* p = m_pData.get();
  for (int k = 0; k < nk; ++k) {
    const double dPhi = bPhase.m_pData[k] * kRadians;
    const double dMagn = bMagn.m_pData[k];
    p[k] = dMagn * std::cos(dPhi);
    p[nk + k] = -dMagn * std::sin(dPhi);
  }
  return *this;
}

Block& Block::ToPower() {
  const int H = m_iSize / 2;
  double* p = m_pData.get();
  for (int k = 0; k < H; ++k) p[k] = p[k] * p[k] + p[H + k] * p[H + k];
  Fill(0.0, H);
  m_eDomain = dmPower;
  return *this;
}

// Each half on its own: v[k] -> 0.5 v[k] - 0.25 (v[k-1] + v[k+1]) with zeros beyond the half's ends,
// which is a raised-cosine window on the signal except at those ends.
Block& Block::SmoothSpectrum() {
  CONTRACT_CHECK(m_eDomain == dmComp, "m_eDomain==dmComp", kSource);
  const int H = m_iSize / 2;
  for (int iHalf = 0; iHalf < 2; ++iHalf) {
    double* v = m_pData.get() + iHalf * H;
    double dPrev = 0.0;
    for (int k = 0; k < H; ++k) {
      const double dNext = k + 1 < H ? v[k + 1] : 0.0;
      const double dOld = v[k];
      v[k] = 0.5 * dOld - 0.25 * (dPrev + dNext);
      dPrev = dOld;
    }
  }
  return *this;
}

// Non-positive elements take the level of the smallest positive one, so a spectrum with exact zeros
// still has a finite floor.
Block& Block::ToDecibels() {
  double* p = m_pData.get();
  double dMin = 0.0;
  for (int i = 0; i < m_iSize; ++i)
    if (p[i] > 0.0 && (dMin == 0.0 || p[i] < dMin)) dMin = p[i];
  if (dMin == 0.0) return *this;
  const double dFloor = 10.0 * std::log10(dMin);
  for (int i = 0; i < m_iSize; ++i) p[i] = p[i] > 0.0 ? 10.0 * std::log10(p[i]) : dFloor;
  return *this;
}

Block& Block::FromDecibels() {
  double* p = m_pData.get();
  for (int i = 0; i < m_iSize; ++i) p[i] = std::pow(10.0, 0.1 * p[i]);
  return *this;
}

Block& Block::MulConj(const Block& nt) {
  CONTRACT_CHECK(nt.GetSize() == m_iSize, "nt.GetSize() == m_iSize", kSource);
  const int H = m_iSize / 2;
  double* p = m_pData.get();
  const double* q = nt.m_pData.get();
  for (int k = 0; k < H; ++k) {
    const double a = p[k], b = p[H + k], c = q[k], d = q[H + k];
    p[k] = a * c + b * d;
    p[H + k] = b * c - a * d;
  }
  return *this;
}

Block& Block::Spectrum(bool bSmooth, bool bDecibel) {
  FFT();
  if (bSmooth) SmoothSpectrum();
  ToPower();
  if (bDecibel) ToDecibels();
  return *this;
}

// Element i = sum over j = -h..h of bKernel[h - j] * old[i + j], h = K/2, terms outside the block left
// out; for an even K the term j = -h would read one past the kernel and counts as 0.
Block& Block::Convolve(Block& bKernel, bool (*fnProgress)(void*), void* pData, int iSteps) {
  const int n = m_iSize;
  const int K = bKernel.GetSize();
  const int h = K / 2;
  const Block bOld(*this);
  const double* pOld = bOld.Data();
  const double* pKernel = bKernel.Data();
  int iEvery = iSteps > 0 ? n / iSteps : 0;
  if (iEvery <= 0) iEvery = 1;
  double* p = m_pData.get();
  for (int i = 0; i < n; ++i) {
    if (fnProgress && i % iEvery == 0 && !fnProgress(pData)) break;
    double dSum = 0.0;
    for (int j = -h; j <= h; ++j) {
      const int iAt = i + j;
      const int iTap = h - j;
      if (iAt < 0 || iAt >= n || iTap >= K) continue;
      dSum += pKernel[iTap] * pOld[iAt];
    }
    p[i] = dSum;
  }
  bKernel.DoCheckRange(true);
  return *this;
}

// D = -j in every bin, so D * X is the spectrum of the Hilbert transform of x (bin 0's pair included:
// the DC value moves into the Nyquist slot).
void InstantFrequency(Block& bSignal, Block& bEnvelope, Block& bFrequency) {
  const int N = bSignal.GetSize();
  Block D(N);
  D.Fill(-1.0, N / 2);
  D.Domain() = dmComp;
  bSignal.FFT();
  D *= bSignal;
  bSignal.InverseFFT();
  D.InverseFFT();
  bEnvelope.Resize(N);
  bFrequency.Resize(N);
  bFrequency.Copy(bSignal);
  bFrequency *= bFrequency;
  bEnvelope.Copy(D);
  bEnvelope *= bEnvelope;
  bEnvelope += bFrequency;
  Block E(bSignal);
  E.Differentiate();
  E *= D;
  Block F(D);
  F.Differentiate();
  F *= bSignal;
  F -= E;
  F /= bEnvelope;
  bFrequency.Copy(F);
  bEnvelope.SignedSqrt();
}
