/*
 * Pulls input through a callback and pushes it through one resampler per channel until the
 * caller's request is filled. State is carried between calls to Next: input not yet taken stays in
 * m_in, and an ended input switches the resamplers to flushing. The channels must advance by equal
 * counts, since one read position and one output count serve them all. A failure, from the
 * constructor or from Next, is kept and stops all further output.
 */
#include "cli/ResampledBlocks.h"

#include <soxr.h>

#include <algorithm>
#include <type_traits>

#include "cli/Resample.h"

namespace {

constexpr int kInBlock = 1 << 14;

}  // namespace

// The output length is fixed here: 1000 frames from 44100 to 48000 come to 1088.4, so m_nOut is
// 1088.
template <class T>
ResampledBlocks<T>::ResampledBlocks(int nChannels, int iFrom, int iTo, std::int64_t nInFrames, Fill fnFill)
    : m_nChannels(nChannels), m_nOut(ResampledFrames(nInFrames, iFrom, iTo)), m_fnFill(std::move(fnFill)),
      m_in(nChannels, std::vector<T>(kInBlock)) {
  constexpr soxr_datatype_t eType = std::is_same_v<T, float> ? SOXR_FLOAT32_I : SOXR_FLOAT64_I;
  const soxr_io_spec_t io = soxr_io_spec(eType, eType);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  for (std::vector<T>& channel : m_in) m_inPointers.push_back(channel.data());
  for (int ch = 0; ch < nChannels; ++ch) {
    soxr_error_t error = nullptr;
    // The result is stored even when creation fails, so that indices keep matching channels;
    // m_sFailure then keeps Next from using it.
    m_resamplers.push_back(soxr_create(iFrom, iTo, 1, &error, &io, &quality, &runtime));
    if (error && m_sFailure.empty()) m_sFailure = std::string("the resampler failed: ") + error;
  }
}

template <class T>
ResampledBlocks<T>::~ResampledBlocks() {
  for (void* p : m_resamplers)
    if (p) soxr_delete(static_cast<soxr_t>(p));
}

template <class T>
bool ResampledBlocks<T>::Next(int nFrames, T* const* ppOut, std::string& sReason) {
  int nGot = 0;
  while (nGot < nFrames && m_sFailure.empty() && !m_bFlushed && m_nOutDone < m_nOut) {
    // New input is fetched only when the old is used up, as a resampler may take just a part; the
    // rest is offered again from m_iInAt.
    if (m_iInAt == m_nInHave && !m_bInputEnded) {
      m_nInHave = m_fnFill(m_inPointers.data(), kInBlock);
      m_iInAt = 0;
      m_bInputEnded = m_nInHave == 0;
    }
    // The room a whole run has left: the resampler makes no more than the run's frames.
    const std::size_t nRoom = static_cast<std::size_t>(std::min<std::int64_t>(nFrames - nGot, m_nOut - m_nOutDone));
    std::size_t nIn = 0, nOut = 0;
    for (int ch = 0; ch < m_nChannels; ++ch) {
      std::size_t nInDone = 0, nOutDone = 0;
      const soxr_t resampler = static_cast<soxr_t>(m_resamplers[ch]);
      // With the same counts every channel's resampler takes and gives as many frames.
      const soxr_error_t error =
          m_bInputEnded ? soxr_process(resampler, nullptr, 0, nullptr, ppOut[ch] + nGot, nRoom, &nOutDone)
                        : soxr_process(resampler, m_in[ch].data() + m_iInAt,
                                       static_cast<std::size_t>(m_nInHave - m_iInAt), &nInDone, ppOut[ch] + nGot,
                                       nRoom, &nOutDone);
      if (error) m_sFailure = std::string("the resampler failed: ") + error;
      if (ch == 0) {
        nIn = nInDone;
        nOut = nOutDone;
      } else if (nInDone != nIn || nOutDone != nOut) {
        m_sFailure = "the resampler failed: its channels went apart";
      }
    }
    m_iInAt += static_cast<int>(nIn);
    nGot += static_cast<int>(nOut);
    m_nOutDone += static_cast<std::int64_t>(nOut);
    // nRoom is at least 1 inside the loop, so no output while flushing means that the filters are
    // drained.
    if (m_bInputEnded && nOut == 0) m_bFlushed = true;
    if (!m_bInputEnded && nIn == 0 && nOut == 0 && m_sFailure.empty())
      m_sFailure = "the resampler failed: it took nothing";  // rather than wait for ever
  }
  // With 4096 frames asked for and 1000 made, frames 1000 to 4095 become zero; a call after the
  // run's end gives silence and true.
  for (int ch = 0; ch < m_nChannels; ++ch) std::fill(ppOut[ch] + nGot, ppOut[ch] + nFrames, T(0));
  if (m_sFailure.empty()) return true;
  sReason = m_sFailure;
  return false;
}

template class ResampledBlocks<float>;
template class ResampledBlocks<double>;
