#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cli/RhythmRun.h"
#include "cli/ValueSpool.h"
#include "soundfile/ResultScale.h"
#include "soundfile/ResultFrames.h"
#include "threads/ThreadStart.h"

class SeamlessCo;
class TConsoleProgressBar;

// The pieces the command line's streamed rhythm routes share: blocks, the passes' sources, a pass whose
// values are spooled and read back for the whole-sound steps, and the writing of what is left.
namespace streamed {

constexpr int kBlock = 1 << 14;
// The stream's blocks of frames: long enough that its threads have slices to share between the block's
// ends, where they wait for the next, 16 MB in all with the values they give.
inline int PassBlockFrames(int nChannels) { return std::max(1 << 18, (1 << 20) / nChannels); }

// Planar blocks of nChannels channels.
template <class T>
struct Planar {
  explicit Planar(int nChannels, int nFrames = kBlock) : data(nChannels, std::vector<T>(nFrames)) {
    for (std::vector<T>& channel : data) pointers.push_back(channel.data());
  }
  std::vector<std::vector<T>> data;
  std::vector<T*> pointers;
};

// Output frames made a block at a time, in order (as the writer asks for them): fnNext gives the next
// nFrames of each channel, in 16-bit units, and the scale makes them the output's samples.
template <class T>
class BlockFrames : public FrameSource {
 public:
  using Next = std::function<void(int nFrames, T* const* ppOut)>;
  BlockFrames(int nChannels, ResultScale<T>& scale, Next fnNext)
      : m_Scale(scale), m_fnNext(std::move(fnNext)), m_Block(nChannels) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) override {
    Take(nFrames);
    m_Scale.FillInt(m_Block.pointers.data(), iFrame, nFrames, pInterleaved);
  }
  void FillFloat(std::int64_t, int nFrames, float* pInterleaved) override {
    Take(nFrames);
    m_Scale.FillFloat(m_Block.pointers.data(), nFrames, pInterleaved);
  }

 private:
  void Take(int nFrames) {
    if (static_cast<std::size_t>(nFrames) > m_Block.data[0].size()) {
      m_Block.pointers.clear();
      for (std::vector<T>& channel : m_Block.data) {
        channel.resize(static_cast<std::size_t>(nFrames));
        m_Block.pointers.push_back(channel.data());
      }
    }
    m_fnNext(nFrames, m_Block.pointers.data());
  }
  ResultScale<T>& m_Scale;
  Next m_fnNext;
  Planar<T> m_Block;
};

// The bar on a terminal (pBar null otherwise): a phase of the run under its label, 0 to 1000; nDone of
// nExpected frames done puts it from iFrom to iTo. Put back to 0, it is erased.
void StartBar(TConsoleProgressBar* pBar, const std::string& sLabel);
void ShowProgress(TConsoleProgressBar* pBar, std::int64_t nDone, std::int64_t nExpected, int iFrom = 0,
                  int iTo = 1000);

// The spool could not be made (bMade false), or written or read back.
void SaySpoolFailure(const std::string& sFolder, const FileOutcome& outcome, bool bMade = true);
void SayNotFinite();
void SaySilent(std::int64_t k);

// The spool's values, frames interleaved, as planar blocks with each channel's mean removed (a channel
// that is only the removal's residue gives zeros). False after the cause is kept in outcome.
class MeanFreeValues {
 public:
  MeanFreeValues(ValueSpool& spool, const std::vector<double>& means, const std::vector<bool>& residue)
      : m_Spool(spool), m_Means(means), m_Residue(residue), m_Interleaved(kBlock * means.size()) {}
  bool Next(int nFrames, float* const* ppOut);
  FileOutcome outcome;

 private:
  ValueSpool& m_Spool;
  const std::vector<double>& m_Means;
  const std::vector<bool>& m_Residue;
  std::vector<float> m_Interleaved;
};

// Where a pass's sound comes from, read from its start as often as asked: the input, or an earlier pass's
// values. T is the samples' form: 16-bit for the window's signal, doubles in 16-bit units otherwise.
template <class T>
class SourceOf {
 public:
  virtual ~SourceOf() = default;
  virtual bool Restart() = 0;                          // false after a message
  virtual int Next(T* const* ppOut, int nMax) = 0;     // up to nMax frames, 0 at the end
  virtual bool Finished() = 0;                         // after the end; false after a message
  // It will not be read again: what it holds may go (a spool's pages, whose freeing takes a while).
  virtual void LetGo() {}
  // The pass reading it cannot turn out silent, so no later pass reads it from its start again (unless
  // the output's resampling leaves nothing): called once, on another thread than its reading.
  virtual void PassSounds() {}
};
using PassSource = SourceOf<double>;

// A pass's spooled values, the means of its channels, which of them are only the removal's residue, and
// the peak of what is left.
struct SpooledPass {
  std::unique_ptr<ValueSpool> pSpool;
  std::string sFolder;
  std::vector<double> means;
  std::vector<bool> residue;
  ResultPeak<float> peak;
  std::int64_t nFrames = 0;
  // The pass's stream and blocks being given back on another thread; waited for when the pass goes.
  SmallStackThread heldGone;
};

// An earlier pass's values with their means removed, at full resolution, as the whole-sound route keeps
// them between passes.
std::unique_ptr<PassSource> SpooledSource(SpooledPass pass);
// The same values in single precision, as the pass gave them.
std::unique_ptr<SourceOf<float>> SpooledValues(SpooledPass pass);

// One pass over the source (nEachFrames: the length, for channels each on their own; -1 for linked), the
// stream's values spooled, with each channel's mean, its peaks before and after the mean's removal and
// the output's peak, found as they go by. False after a message. The bar (on a terminal only) runs over
// the reading of nExpected frames.
template <class T>
bool SpoolPass(const RhythmRun& run, SourceOf<T>& source, int nChannels, int iRate, std::int64_t nEachFrames,
               SeamlessCo& envelope, std::int64_t nExpected, TConsoleProgressBar* pBar, SpooledPass& pass);

// Passes kFirst to the last at full resolution over the source, then the output written: the last pass's
// values, or the sound the source holds when that pass was silent. The exit status, after the messages.
int RunFullResolutionPasses(RhythmRun& run, std::int64_t kFirst, std::unique_ptr<PassSource> pSource,
                            int nChannels, int iRate, std::int64_t nEachFrames, std::int64_t nFrames,
                            SeamlessCo& envelope, TConsoleProgressBar* pBar);

}  // namespace streamed
