/*
 * Turns results into output samples in two steps: ResultPeak gathers the extremes over the blocks
 * it is given, then ResultScale fixes one factor from them and multiplies each sample by it.
 * Integer fills truncate, or add dither and round, then limit the value to the depth's range and
 * move it to the top of 32 bits. The AVX2 paths follow the plain loops value for value, so the
 * choice of path does not change the output. An unusable peak leaves the factor at 0, and both
 * fills then write zeros.
 */
#include "soundfile/ResultScale.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/CpuFeatures.h"

namespace {

int Bits(SampleDepth eDepth) {
  return eDepth == SampleDepth::Pcm16 ? 16 : (eDepth == SampleDepth::Pcm24 ? 24 : 32);
}

template <class T>
void AddPeakBaseline(const T* p, std::int64_t n, T& tMax, T& tMin, bool& bFinite) {
  for (std::int64_t i = 0; i < n; ++i) {
    const T v = p[i];
    // A NaN fails both comparisons below, so it shows only in this flag.
    if (!std::isfinite(v)) bFinite = false;
    if (v > tMax) tMax = v;
    if (v < tMin) tMin = v;
  }
}

// Eight lanes of the loop above. maxps(v, m) is v > m ? v : m, and so for minps: each lane holds what the
// loop would over its samples, and +0 or larger (-0 or smaller for the minimum), so the lanes combine into
// the loop's very value, whatever the order.
__attribute__((target("avx2"), noinline)) void AddPeakAvx2(const float* p, std::int64_t n, float& fMax, float& fMin,
                                                            bool& bFinite) {
  const __m256 inf = _mm256_set1_ps(INFINITY), magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 hi = _mm256_setzero_ps(), lo = _mm256_setzero_ps(), bad = _mm256_setzero_ps();
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_loadu_ps(p + i);
    // With the sign masked off, "not less than infinity, or unordered" holds for infinities and
    // NaNs alike.
    bad = _mm256_or_ps(bad, _mm256_cmp_ps(_mm256_and_ps(v, magnitude), inf, _CMP_NLT_UQ));
    // The sample goes first because maxps and minps return their second operand when either is
    // NaN: the running extreme survives, as in the plain loop.
    hi = _mm256_max_ps(v, hi);
    lo = _mm256_min_ps(v, lo);
  }
  alignas(32) float afHi[8], afLo[8];
  _mm256_store_ps(afHi, hi);
  _mm256_store_ps(afLo, lo);
  for (int k = 0; k < 8; ++k) {
    if (afHi[k] > fMax) fMax = afHi[k];
    if (afLo[k] < fMin) fMin = afLo[k];
  }
  if (_mm256_movemask_ps(bad) != 0) bFinite = false;
  AddPeakBaseline(p + i, n - i, fMax, fMin, bFinite);
}

// Truncation of results to an integer depth without dither, as FillInt does sample by sample: each
// product truncated, counted when beyond full scale, limited, then moved to 32-bit scale (<< nShift: the
// limited value times 2^nShift stays within 32 bits). Returns the count.
template <class T>
__attribute__((always_inline)) inline std::int32_t TruncateOne(T v, double dFactor, double dHi, double dLo,
                                                                std::int64_t iScale, std::int64_t& nClipped) {
  // At 24 bits with a factor of 256, -40000 gives -10240000: it is counted, limited to -8388608
  // and scaled by 256 to -2147483648, the lowest 32-bit value.
  const double r = std::trunc(static_cast<double>(v) * dFactor);
  nClipped += r > dHi || r < dLo;
  const double c = r > dHi ? dHi : (r < dLo ? dLo : r);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(c) * iScale);
}

template <class T>
__attribute__((target("avx2"), noinline)) std::int64_t TruncateAvx2(const T* p, int n, double dFactor, double dHi,
                                                                     double dLo, int nShift, std::int32_t* pOut) {
  const __m256d factor = _mm256_set1_pd(dFactor), hi = _mm256_set1_pd(dHi), lo = _mm256_set1_pd(dLo);
  const __m128i shift = _mm_cvtsi32_si128(nShift);
  std::int64_t nClipped = 0;
  int f = 0;
  for (; f + 4 <= n; f += 4) {
    __m256d x;
    if constexpr (std::is_same_v<T, float>)
      x = _mm256_cvtps_pd(_mm_loadu_ps(p + f));
    else
      x = _mm256_loadu_pd(p + f);
    // The product is taken in double for float samples too, as in TruncateOne, so the lanes and
    // the tail after them agree.
    const __m256d r = _mm256_round_pd(_mm256_mul_pd(x, factor), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d out = _mm256_or_pd(_mm256_cmp_pd(r, hi, _CMP_GT_OQ), _mm256_cmp_pd(r, lo, _CMP_LT_OQ));
    // The mask has one bit per lane beyond full scale, so its bit count is the number of clipped
    // samples among the four.
    nClipped += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(out)));
    const __m256d c = _mm256_min_pd(_mm256_max_pd(r, lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + f), _mm_sll_epi32(_mm256_cvttpd_epi32(c), shift));
  }
  const std::int64_t iScale = std::int64_t{1} << nShift;
  for (; f < n; ++f) pOut[f] = TruncateOne(p[f], dFactor, dHi, dLo, iScale, nClipped);
  return nClipped;
}

}  // namespace

template <class T>
void ResultPeak<T>::Add(const T* p, std::int64_t n) {
  if constexpr (std::is_same_v<T, float>) {
    if (UseAvx2Kernels()) {
      AddPeakAvx2(p, n, tMax, tMin, bFinite);
      return;
    }
  }
  AddPeakBaseline(p, n, tMax, tMin, bFinite);
}

template <class T>
T ResultPeak<T>::Peak() const {
  // tMin starts at 0 and only falls, so its magnitude is the largest negative excursion.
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
  // Returns with m_bUsable false and the factor 0, before a division by a zero peak.
  if (!peak.bFinite || tPeak == 0) return;
  if (choice.eNormalize == Normalize::Off) {
    // The step from 16-bit units to the depth's own: 1 at 16 bits, 256 at 24, 65536 at 32.
    m_dFactor = m_eDepth == SampleDepth::Float ? 1.0 / 32768 : std::ldexp(1.0, Bits(m_eDepth) - 16);
  } else if (m_eDepth == SampleDepth::Pcm16) {
    // The division is done in T, so for float results the factor is rounded to single precision
    // before it is widened; dividing in double could change some truncated samples.
    m_dFactor = static_cast<T>(32767) / tPeak;
  } else if (m_eDepth == SampleDepth::Float) {
    m_dFactor = 1.0 / static_cast<double>(tPeak);
  } else {
    m_dFactor = (std::ldexp(1.0, Bits(m_eDepth) - 1) - 1) / static_cast<double>(tPeak);
  }
  // A tiny peak can overflow the quotient: 32767 / 1e-40 is beyond a float's range and becomes
  // infinite.
  m_bUsable = std::isfinite(m_dFactor);
  if (!m_bUsable) m_dFactor = 0;
}

template <class T>
std::int64_t ResultScale<T>::FillIntPart(const T* const* ppAt, std::int64_t iFrame, int nFrames,
                                          std::int32_t* pInterleaved) const {
  const int nBits = Bits(m_eDepth);
  // At 16 bits the limits are 32767 and -32768, and a sample of 100 is stored as 100 × 65536 =
  // 6553600.
  const double dHi = std::ldexp(1.0, nBits - 1) - 1, dLo = -std::ldexp(1.0, nBits - 1);
  const std::int64_t iScale = std::int64_t{1} << (32 - nBits);  // to libsndfile's 32-bit scale
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  if (!m_bUsable) {
    std::fill(pInterleaved, pInterleaved + static_cast<std::size_t>(nFrames) * nChannels, 0);
    return 0;
  }
  std::int64_t nClipped = 0;
  for (std::size_t ch = 0; ch < nChannels; ++ch) {
    const T* p = ppAt[ch];
    std::int32_t* q = pInterleaved + ch;
    if (m_bDither) {  // the dither draws frame by frame, channel by channel
      for (int f = 0; f < nFrames; ++f) {
        const double x = static_cast<double>(p[f]) * m_dFactor;
        const double dTrunc = std::trunc(x);
        // The draw is indexed by the sample's place in the whole output, not in this block: with
        // two channels, frame 10 of channel 1 takes number 21 wherever the block starts. Adding
        // 0.5 before the floor rounds to the nearest integer.
        const double r =
            std::floor(x + m_Dither.At(static_cast<std::uint64_t>(iFrame + f) * nChannels + ch) + 0.5);
        // Judged on the value without dither: 32767.4 with +0.8 of noise rounds to 32768 and is
        // limited to 32767, but is not counted.
        nClipped += dTrunc > dHi || dTrunc < dLo;
        q[f * nChannels] = static_cast<std::int32_t>(static_cast<std::int64_t>(std::fmin(std::fmax(r, dLo), dHi)) * iScale);
      }
    } else if (UseAvx2Kernels()) {  // a stretch at a time into a row of its own, then into the frames
      constexpr int kRow = 1024;
      alignas(32) std::int32_t aRow[kRow];
      for (int f0 = 0; f0 < nFrames; f0 += kRow) {
        const int n = std::min(kRow, nFrames - f0);
        // Mono output is contiguous, so the kernel writes straight into it; with more channels the
        // row is filled first and then spread out, one value every nChannels places.
        std::int32_t* pRow = nChannels == 1 ? q + f0 : aRow;
        nClipped += TruncateAvx2(p + f0, n, m_dFactor, dHi, dLo, 32 - nBits, pRow);
        if (nChannels == 1) continue;
        std::int32_t* pFrames = q + static_cast<std::size_t>(f0) * nChannels;
        for (int f = 0; f < n; ++f) pFrames[f * nChannels] = aRow[f];
      }
    } else {
      for (int f = 0; f < nFrames; ++f) q[f * nChannels] = TruncateOne(p[f], m_dFactor, dHi, dLo, iScale, nClipped);
    }
  }
  return nClipped;
}

template <class T>
void ResultScale<T>::FillInt(const T* const* ppAt, std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) {
  // A plain addition to a member, so calls on one object must not overlap; threads use FillIntPart
  // and have their counts added afterwards.
  m_nClipped += FillIntPart(ppAt, iFrame, nFrames, pInterleaved);
}

template <class T>
void ResultScale<T>::FillFloat(const T* const* ppAt, int nFrames, float* pInterleaved) const {
  const std::size_t nChannels = static_cast<std::size_t>(m_nChannels);
  if (!m_bUsable) {
    std::fill(pInterleaved, pInterleaved + static_cast<std::size_t>(nFrames) * nChannels, 0.0f);
    return;
  }
  // Nothing is limited or counted here: with normalisation off, a result of 40000 is written as
  // about 1.22.
  for (int f = 0; f < nFrames; ++f)
    for (std::size_t ch = 0; ch < nChannels; ++ch)
      pInterleaved[f * nChannels + ch] = static_cast<float>(static_cast<double>(ppAt[ch][f]) * m_dFactor);
}

// The header declares these extern, so the member definitions above are instantiated here, for
// float and double.
template struct ResultPeak<float>;
template struct ResultPeak<double>;
template class ResultScale<float>;
template class ResultScale<double>;
