#include "soundfile/ResultScale.h"

#include <algorithm>
#include <cmath>

namespace {

int Bits(SampleDepth eDepth) {
  return eDepth == SampleDepth::Pcm16 ? 16 : (eDepth == SampleDepth::Pcm24 ? 24 : 32);
}

}  // namespace

template <class T>
void ResultPeak<T>::Add(const T* p, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) {
    const T v = p[i];
    if (!std::isfinite(v)) bFinite = false;
    if (v > tMax) tMax = v;
    if (v < tMin) tMin = v;
  }
}

template <class T>
T ResultPeak<T>::Peak() const {
  return std::fabs(tMin) > tMax ? std::fabs(tMin) : tMax;
}

template <class T>
ResultScale<T>::ResultScale(int nChannels, const ResultPeak<T>& peak, const OutputChoice& choice,
                            std::uint64_t uDitherSeed)
    : m_nChannels(nChannels),
      m_eDepth(choice.eDepth),
      m_bDither(choice.bDither && choice.eDepth != SampleDepth::Float),
      m_Dither(uDitherSeed) {
  const T tPeak = peak.Peak();
  if (!peak.bFinite || tPeak == 0) return;
  if (choice.eNormalize == Normalize::Off) {
    m_dFactor = m_eDepth == SampleDepth::Float ? 1.0 / 32768 : std::ldexp(1.0, Bits(m_eDepth) - 16);
  } else if (m_eDepth == SampleDepth::Pcm16) {
    m_dFactor = static_cast<T>(32767) / tPeak;
  } else if (m_eDepth == SampleDepth::Float) {
    m_dFactor = 1.0 / static_cast<double>(tPeak);
  } else {
    m_dFactor = (std::ldexp(1.0, Bits(m_eDepth) - 1) - 1) / static_cast<double>(tPeak);
  }
  m_bUsable = std::isfinite(m_dFactor);
  if (!m_bUsable) m_dFactor = 0;
}

template <class T>
void ResultScale<T>::FillInt(const T* const* ppAt, std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) {
  const int nBits = Bits(m_eDepth);
  const double dHi = std::ldexp(1.0, nBits - 1) - 1, dLo = -std::ldexp(1.0, nBits - 1);
  const std::int64_t iScale = std::int64_t{1} << (32 - nBits);  // to libsndfile's 32-bit scale
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  if (!m_bUsable) {
    std::fill(pInterleaved, pInterleaved + static_cast<std::size_t>(nFrames) * nChannels, 0);
    return;
  }
  for (std::size_t ch = 0; ch < nChannels; ++ch) {
    const T* p = ppAt[ch];
    std::int32_t* q = pInterleaved + ch;
    if (m_bDither) {  // the dither draws frame by frame, channel by channel
      for (int f = 0; f < nFrames; ++f) {
        const double x = static_cast<double>(p[f]) * m_dFactor;
        const double dTrunc = std::trunc(x);
        const double r =
            std::floor(x + m_Dither.At(static_cast<std::uint64_t>(iFrame + f) * nChannels + ch) + 0.5);
        m_nClipped += dTrunc > dHi || dTrunc < dLo;
        q[f * nChannels] = static_cast<std::int32_t>(static_cast<std::int64_t>(std::fmin(std::fmax(r, dLo), dHi)) * iScale);
      }
    } else {  // no branch in the loop: it runs lane-wise
      std::int64_t nClipped = 0;
      for (int f = 0; f < nFrames; ++f) {
        const double r = std::trunc(static_cast<double>(p[f]) * m_dFactor);
        nClipped += r > dHi || r < dLo;
        const double c = r > dHi ? dHi : (r < dLo ? dLo : r);
        q[f * nChannels] = static_cast<std::int32_t>(static_cast<std::int64_t>(c) * iScale);
      }
      m_nClipped += nClipped;
    }
  }
}

template <class T>
void ResultScale<T>::FillFloat(const T* const* ppAt, int nFrames, float* pInterleaved) const {
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  if (!m_bUsable) {
    std::fill(pInterleaved, pInterleaved + static_cast<std::size_t>(nFrames) * nChannels, 0.0f);
    return;
  }
  for (int f = 0; f < nFrames; ++f)
    for (std::size_t ch = 0; ch < nChannels; ++ch)
      pInterleaved[f * nChannels + ch] = static_cast<float>(static_cast<double>(ppAt[ch][f]) * m_dFactor);
}

template struct ResultPeak<float>;
template struct ResultPeak<double>;
template class ResultScale<float>;
template class ResultScale<double>;
