#pragma once

#include <cstdint>

#include "soundfile/DitherSource.h"
#include "soundfile/SampleCoding.h"
#include "soundfile/SoundFileWriter.h"

// The peak of results in 16-bit units as ResultFrames finds it, gathered a block at a time: both running
// extremes start at 0, so it is the largest magnitude, in T (a largest magnitude does not depend on the
// order of the blocks).
template <class T>
struct ResultPeak {
  T tMax = 0, tMin = 0;
  bool bFinite = true;
  void Add(const T* p, std::int64_t n);
  T Peak() const;
};

// The factor, clipping and dither of ResultFrames (see there) from a peak found beforehand, applied to
// blocks of channels: ppAt[ch][f] is frame iFrame + f of channel ch.
template <class T>
class ResultScale {
 public:
  ResultScale(int nChannels, const ResultPeak<T>& peak, const OutputChoice& choice, std::uint64_t uDitherSeed);

  bool IsUsable() const { return m_bUsable; }
  std::int64_t Clipped() const { return m_nClipped; }

  void FillInt(const T* const* ppAt, std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved);
  // FillInt without the count: several threads may fill parts of their own at once. Returns the samples
  // it limited, for the caller to add (AddClipped).
  std::int64_t FillIntPart(const T* const* ppAt, std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) const;
  void AddClipped(std::int64_t n) { m_nClipped += n; }
  void FillFloat(const T* const* ppAt, int nFrames, float* pInterleaved) const;

 private:
  int m_nChannels;
  SampleDepth m_eDepth;
  bool m_bDither;
  DitherSource m_Dither;
  bool m_bUsable = false;
  double m_dFactor = 0;
  std::int64_t m_nClipped = 0;
};

extern template struct ResultPeak<float>;
extern template struct ResultPeak<double>;
extern template class ResultScale<float>;
extern template class ResultScale<double>;
