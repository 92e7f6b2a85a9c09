#pragma once

#include <cstdint>
#include <vector>

#include "soundfile/ResultScale.h"
#include "soundfile/SoundFileWriter.h"

// Results in 16-bit units (a pass's single-precision outputs, a generated block, a kept sound), channel by
// channel, made into an output's samples. One factor serves every channel, so their balance is kept:
// - peak, 16 bits: the window's rule, in T's precision: factor = 32767 / peak, the product in double,
//   truncated toward zero (for float results exactly what the window stores);
// - peak, 24 or 32 bits: factor = 8388607 or 2147483647 / peak in double, truncated; float: 1 / peak;
// - off: 32768 × 1.0 is full scale: 16-bit s stays s, 24 bits take s × 256, float s / 32768.
// With dither, triangular noise of ±1 LSB is added and the sum rounded to the nearest integer. Integer
// samples beyond full scale are limited to it and counted, except where only the dither took them there.
template <class T>
class ResultFrames : public FrameSource {
 public:
  ResultFrames(std::vector<const T*> channels, std::int64_t nFrames, const OutputChoice& choice,
               std::uint64_t uDitherSeed);

  // False when the results hold a NaN or an infinity, are all zeros, or are so small that the factor
  // overflows; every sample is then 0.
  bool IsUsable() const { return m_Scale.IsUsable(); }
  std::int64_t Clipped() const { return m_Scale.Clipped(); }

  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) override;
  void FillFloat(std::int64_t iFrame, int nFrames, float* pInterleaved) override;

 private:
  std::vector<const T*> m_Channels;
  ResultScale<T> m_Scale;
  std::vector<const T*> m_At;
};

extern template class ResultFrames<float>;
extern template class ResultFrames<double>;
