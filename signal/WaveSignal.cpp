#include "signal/WaveSignal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/CpuFeatures.h"
#include "threads/RunInParts.h"

namespace {

constexpr int kDefaultRate = 44100;

// Truncation toward zero, keeping the low 16 bits. Only finite values of magnitude about 32767 reach it.
std::int16_t Low16(double dValue) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(dValue)));
}

// Whether every value is finite, and the running maximum and minimum, both starting at 0 (single
// precision), in one pass. Lane k keeps the extremes of the values k, k + 8, ...: a maximum does not
// depend on the grouping, so the lanes' maximum is the running one (up to the sign of a zero extreme,
// which no peak sees). Compare-and-select is exactly the running scan's "takes a value that is greater".
struct FloatScan {
  bool bFinite;
  float fMax, fMin;
};

typedef float Floats8 __attribute__((vector_size(32)));
typedef std::int32_t Ints8 __attribute__((vector_size(32)));

// Compiled for AVX2 and for the baseline (ScanFloats and ScaleFloats below choose); the same bits either way.
__attribute__((always_inline)) inline FloatScan ScanFloatsBody(const float* p, int n) {
  constexpr int kLanes = 8;
  constexpr float kBig = std::numeric_limits<float>::max();
  Floats8 max = {}, min = {};
  Ints8 notFinite = {};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    Floats8 v;
    std::memcpy(&v, p + i, sizeof v);
    const Ints8 greater = v > max, less = v < min;  // all ones where the value is taken
    max = (Floats8)(((Ints8)v & greater) | ((Ints8)max & ~greater));
    min = (Floats8)(((Ints8)v & less) | ((Ints8)min & ~less));
    const Floats8 magnitude = (Floats8)((Ints8)v & 0x7fffffff);
    notFinite |= ~(magnitude <= kBig);  // NaN or an infinity
  }
  FloatScan scan{true, 0.0f, 0.0f};
  for (int k = 0; k < kLanes; ++k) {
    if (max[k] > scan.fMax) scan.fMax = max[k];
    if (min[k] < scan.fMin) scan.fMin = min[k];
    if (notFinite[k]) scan.bFinite = false;
  }
  for (; i < n; ++i) {
    if (p[i] > scan.fMax) scan.fMax = p[i];
    if (p[i] < scan.fMin) scan.fMin = p[i];
    if (!std::isfinite(p[i])) scan.bFinite = false;
  }
  return scan;
}

// The product of two floats is exact in double precision; magnitudes up to 32767 truncate into 16 bits.
__attribute__((always_inline)) inline void ScaleFloatsBody(const float* p, int n, float fFactor,
                                                           std::int16_t* pSamples) {
  const double dFactor = fFactor;
  for (int i = 0; i < n; ++i)
    pSamples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<double>(p[i]) * dFactor));
}

__attribute__((target("avx2"), noinline)) FloatScan ScanFloatsAvx2(const float* p, int n) {
  return ScanFloatsBody(p, n);
}
__attribute__((noinline)) FloatScan ScanFloatsBaseline(const float* p, int n) { return ScanFloatsBody(p, n); }
FloatScan ScanFloats(const float* p, int n) {
  return UseAvx2Kernels() ? ScanFloatsAvx2(p, n) : ScanFloatsBaseline(p, n);
}

__attribute__((target("avx2"), noinline)) void ScaleFloatsAvx2(const float* p, int n, float fFactor,
                                                              std::int16_t* pSamples) {
  ScaleFloatsBody(p, n, fFactor, pSamples);
}
__attribute__((noinline)) void ScaleFloatsBaseline(const float* p, int n, float fFactor, std::int16_t* pSamples) {
  ScaleFloatsBody(p, n, fFactor, pSamples);
}
void ScaleFloats(const float* p, int n, float fFactor, std::int16_t* pSamples) {
  (UseAvx2Kernels() ? ScaleFloatsAvx2 : ScaleFloatsBaseline)(p, n, fFactor, pSamples);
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

bool WaveSignal::SetFromFloats(const float* values, int rate, int nThreads) {
  SetMonoFormat(rate);
  // Parts big enough that starting a thread is worth it. The parts' extremes are the whole scan's: a
  // maximum does not depend on the grouping.
  const int nParts = PartsFor(nThreads, m_nSamples, 1 << 20);
  std::vector<FloatScan> scans(static_cast<std::size_t>(nParts));
  RunInParts(nParts, m_nSamples, [&](int iPart, int i0, int i1) {
    scans[static_cast<std::size_t>(iPart)] = ScanFloats(values + i0, i1 - i0);
  });
  FloatScan scan{true, 0.0f, 0.0f};
  for (const FloatScan& part : scans) {
    if (part.fMax > scan.fMax) scan.fMax = part.fMax;
    if (part.fMin < scan.fMin) scan.fMin = part.fMin;
    if (!part.bFinite) scan.bFinite = false;
  }
  if (!scan.bFinite) return false;
  const float fPeak = std::fabs(scan.fMin) > scan.fMax ? std::fabs(scan.fMin) : scan.fMax;
  if (fPeak == 0.0f) return false;
  const float fFactor = 32767.0f / fPeak;
  if (!std::isfinite(fFactor)) return false;
  RunInParts(nParts, m_nSamples,
             [&](int, int i0, int i1) { ScaleFloats(values + i0, i1 - i0, fFactor, m_pSamples + i0); });
  return true;
}
