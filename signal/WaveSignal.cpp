#include "signal/WaveSignal.h"

#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "platform/ContractCheck.h"

namespace {

constexpr int kDefaultRate = 44100;

// Truncation toward zero, keeping the low 16 bits. Only finite values of magnitude about 32767 reach it.
std::int16_t Low16(double dValue) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(dValue)));
}

}  // namespace

WaveSignal::WaveSignal(TCanvas* canvas)
    : TSignalBase(canvas),
      m_pSamples(nullptr),
      m_nSamples(0),
      m_bPlaying(false),
      m_Format(),
      m_hWaveOut(nullptr),
      m_Header() {
  SetMonoFormat(kDefaultRate);
}

WaveSignal::~WaveSignal() { delete[] m_pSamples; }

void WaveSignal::SetLength(int nSamples) {
  CONTRACT_CHECK(nSamples >= 0, "nSamples >= 0", "WaveSignal");
  delete[] m_pSamples;
  m_pSamples = new std::int16_t[nSamples]();
  m_nSamples = nSamples;
}

void WaveSignal::SetMonoFormat(int rate) {
  m_Format.wFormatTag = WAVE_FORMAT_PCM;
  m_Format.nChannels = 1;
  m_Format.nSamplesPerSec = static_cast<std::uint32_t>(rate);
  m_Format.nAvgBytesPerSec = 2u * static_cast<std::uint32_t>(rate);
  m_Format.nBlockAlign = 2;
  m_Format.wBitsPerSample = 16;
  m_Format.cbSize = 0;
}

bool WaveSignal::SetFromBlock(Block& block, int rate) {
  SetMonoFormat(rate);
  const int iSize = block.GetSize();
  if (iSize == 0) return false;  // nothing to take the samples from (and no index to wrap)
  const double* pData = block.Data();
  for (int i = 0; i < iSize; ++i)
    if (!std::isfinite(pData[i])) return false;

  BlockMinMax mm{0.0, 0.0, 0, 0};
  block.MinMax(mm);
  const double dPeak = mm.dMax > std::fabs(mm.dMin) ? mm.dMax : std::fabs(mm.dMin);
  if (dPeak == 0.0) return false;
  const double dFactor = 32767.0 / dPeak;
  // A peak so small that the factor overflows would turn every sample into an infinity.
  if (!std::isfinite(dFactor)) return false;

  for (int i = 0, k = 0; i < m_nSamples; ++i) {
    m_pSamples[i] = Low16(pData[k] * dFactor);
    if (++k == iSize) k = 0;
  }
  return true;
}

bool WaveSignal::SetFromFloats(const float* values, int rate) {
  SetMonoFormat(rate);
  for (int i = 0; i < m_nSamples; ++i)
    if (!std::isfinite(values[i])) return false;

  float fMax = 0.0f;
  float fMin = 0.0f;
  for (int i = 0; i < m_nSamples; ++i) {
    if (values[i] > fMax) fMax = values[i];
    if (values[i] < fMin) fMin = values[i];
  }
  const float fPeak = std::fabs(fMin) > fMax ? std::fabs(fMin) : fMax;
  if (fPeak == 0.0f) return false;
  const float fFactor = 32767.0f / fPeak;
  if (!std::isfinite(fFactor)) return false;

  // The product of two floats is exact in double precision.
  const double dFactor = fFactor;
  for (int i = 0; i < m_nSamples; ++i)
    m_pSamples[i] =
        static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<double>(values[i]) * dFactor));
  return true;
}
