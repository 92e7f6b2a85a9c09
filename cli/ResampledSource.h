/*
 * Puts a rate change between a source and its reader: Next asks ResampledBlocks, which pulls from
 * the wrapped source whenever it needs input. Restart must come before the first Next, as it
 * creates the blocks. A resampling failure only ends the stream at first; Finished is where it is
 * shown.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/Resample.h"
#include "cli/ResampledBlocks.h"
#include "cli/StreamedPasses.h"
#include "platform/TMessages.h"

namespace streamed {

// A source brought from rate iFrom to iTo in blocks, read from its start as often as the source is: the
// values the whole-sound route's resampling gives.
template <class T>
class ResampledSource : public SourceOf<T> {
 public:
  ResampledSource(SourceOf<T>& source, int nChannels, int iFrom, int iTo, std::int64_t nInFrames)
      : m_Source(source), m_nChannels(nChannels), m_iFrom(iFrom), m_iTo(iTo), m_nInFrames(nInFrames) {}
  std::int64_t Frames() const { return ResampledFrames(m_nInFrames, m_iFrom, m_iTo); }
  bool Restart() override {
    m_iAt = 0;
    m_sFailure.clear();
    if (!m_Source.Restart()) return false;
    // New blocks for each reading, so that no filter history or failure of the previous one is
    // left; the source has just gone back to its start.
    m_pBlocks = std::make_unique<ResampledBlocks<T>>(m_nChannels, m_iFrom, m_iTo, m_nInFrames,
                                                     [this](T* const* ppIn, int nMax) {
                                                       return m_Source.Next(ppIn, nMax);
                                                     });
    return true;
  }
  int Next(T* const* ppOut, int nMax) override {
    // The reading has to end here at the exact length, as the blocks would go on with silence.
    const int n = static_cast<int>(std::min<std::int64_t>({nMax, kBlock, Frames() - m_iAt}));
    if (n <= 0 || !m_sFailure.empty()) return 0;
    if (!m_pBlocks->Next(n, ppOut, m_sFailure)) return 0;
    m_iAt += n;
    return n;
  }
  bool Finished() override {
    if (!m_sFailure.empty()) {
      Messages().ErrorBox(m_sFailure);
      return false;
    }
    return m_Source.Finished();
  }

 private:
  // Held by reference and not owned, so the source must outlive this object.
  SourceOf<T>& m_Source;
  int m_nChannels, m_iFrom, m_iTo;
  std::int64_t m_nInFrames;
  std::unique_ptr<ResampledBlocks<T>> m_pBlocks;
  std::int64_t m_iAt = 0;
  std::string m_sFailure;
};

}  // namespace streamed
