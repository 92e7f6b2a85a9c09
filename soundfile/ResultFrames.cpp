/*
 * Finds one peak over all channels on construction, then serves a stretch of frames by pointing
 * m_At at frame iFrame of each channel and letting m_Scale convert from there.
 */
#include "soundfile/ResultFrames.h"

namespace {

template <class T>
ResultPeak<T> PeakOf(const std::vector<const T*>& channels, std::int64_t nFrames) {
  ResultPeak<T> peak;
  for (const T* p : channels) peak.Add(p, nFrames);
  return peak;
}

}  // namespace

// Only the pointers are kept, so the arrays must outlive the object. m_Channels must stay declared
// before m_Scale, whose initialiser reads it after the move.
template <class T>
ResultFrames<T>::ResultFrames(std::vector<const T*> channels, std::int64_t nFrames, const OutputChoice& choice,
                              std::uint64_t uDitherSeed)
    : m_Channels(std::move(channels)),
      m_Scale(static_cast<int>(m_Channels.size()), PeakOf(m_Channels, nFrames), choice, uDitherSeed),
      m_At(m_Channels.size()) {}

template <class T>
void ResultFrames<T>::FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) {
  for (std::size_t ch = 0; ch < m_Channels.size(); ++ch) m_At[ch] = m_Channels[ch] + iFrame;
  m_Scale.FillInt(m_At.data(), iFrame, nFrames, pInterleaved);
}

template <class T>
void ResultFrames<T>::FillFloat(std::int64_t iFrame, int nFrames, float* pInterleaved) {
  for (std::size_t ch = 0; ch < m_Channels.size(); ++ch) m_At[ch] = m_Channels[ch] + iFrame;
  m_Scale.FillFloat(m_At.data(), nFrames, pInterleaved);
}

template class ResultFrames<float>;
template class ResultFrames<double>;
