#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Channels brought to another rate a block at a time, to the values ResampleChannels gives for them whole:
// one libsoxr resampler a channel at its very high quality, single-threaded, fed the input in order and
// flushed at its end; round(n × iTo / iFrom) frames from n, silence after the filter's last output.
// T is float or double.
template <class T>
class ResampledBlocks {
 public:
  // The next frames of every channel at the input's rate, up to nMax; 0 at the end.
  using Fill = std::function<int(T* const* ppIn, int nMax)>;
  ResampledBlocks(int nChannels, int iFrom, int iTo, std::int64_t nInFrames, Fill fnFill);
  ~ResampledBlocks();
  ResampledBlocks(const ResampledBlocks&) = delete;
  ResampledBlocks& operator=(const ResampledBlocks&) = delete;

  std::int64_t Frames() const { return m_nOut; }
  // The next nFrames of every channel; false with libsoxr's reason (then the frames are silence).
  bool Next(int nFrames, T* const* ppOut, std::string& sReason);

 private:
  int m_nChannels;
  std::int64_t m_nOut, m_nOutDone = 0;
  Fill m_fnFill;
  std::vector<void*> m_resamplers;
  std::vector<std::vector<T>> m_in;
  std::vector<T*> m_inPointers;
  int m_iInAt = 0, m_nInHave = 0;
  bool m_bInputEnded = false, m_bFlushed = false;
  std::string m_sFailure;
};

extern template class ResampledBlocks<float>;
extern template class ResampledBlocks<double>;
