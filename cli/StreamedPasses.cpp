#include "cli/StreamedPasses.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <string>
#include <system_error>
#include <type_traits>

#include "block/Block.h"
#include "cli/AddressSpaceLimit.h"
#include "cli/ExitCode.h"
#include "cli/QuietRun.h"
#include "cli/ResampledSource.h"
#include "cli/RhythmResultFiles.h"
#include "cli/SoundOutput.h"
#include "cli/SpoolFrames.h"
#include "cli/TConsoleProgressBar.h"
#include "cli/WriteBack.h"
#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/MeanResidue.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/RhythmStream.h"
#include "rhythm/SeamlessCo.h"
#include "soundfile/SoundFileWriter.h"
#include "threads/PartsPool.h"
#include "threads/RunInParts.h"

namespace streamed {

void SaySpoolFailure(const std::string& sFolder, const FileOutcome& outcome, bool bMade) {
  Messages().FileErrorBox(bMade ? "Can not use the temporary file in " : "Can not create a temporary file in ",
                          sFolder, outcome.sCause);
}

void SayNotFinite() { Messages().ErrorBox("the result is not finite (NaN or infinity); nothing was written."); }

void SaySilent(std::int64_t k) {
  if (!IsQuietRun())
    Messages().ShowMessage("Pass " + std::to_string(k) + ": the result is all zeros; the sound is left as it was.");
}

bool MeanFreeValues::Next(int nFrames, float* const* ppOut) {
  const std::size_t nChannels = m_Means.size();
  // One channel's values are read into place; more are read interleaved, then parted.
  float* pRead = ppOut[0];
  if (nChannels > 1) {
    m_Interleaved.resize(static_cast<std::size_t>(nFrames) * nChannels);
    pRead = m_Interleaved.data();
  }
  if (FileOutcome read = m_Spool.Read(pRead, static_cast<std::size_t>(nFrames) * nChannels); !read) {
    outcome = read;
    return false;
  }
  for (std::size_t ch = 0; ch < nChannels; ++ch) {
    float* p = ppOut[ch];
    if (m_Residue[ch]) {
      std::fill(p, p + nFrames, 0.0f);
      continue;
    }
    if (nChannels > 1)
      for (int f = 0; f < nFrames; ++f) p[f] = m_Interleaved[f * nChannels + ch];
    float fBefore = 0, fAfter = 0;
    RemoveMean(p, nFrames, m_Means[ch], fBefore, fAfter);
  }
  return true;
}

namespace {

constexpr int kSideThreads = 2;  // a pass's spooling and reading beside the stream
// From this many threads on, a block's values are spooled in parts side by side, to as many files: one
// thread's copying into the page cache would hold up every block.
constexpr int kSpoolPartsFrom = 8;
constexpr int kSpoolParts = 4;
constexpr int kLeastSpoolPart = 1 << 16;  // frames

// A pass's spooled values, their means removed, in T.
template <class T>
class SpoolSource : public SourceOf<T> {
 public:
  explicit SpoolSource(SpooledPass pass)
      : m_Pass(std::move(pass)), m_Values(*m_Pass.pSpool, m_Pass.means, m_Pass.residue),
        m_Floats(static_cast<int>(m_Pass.means.size())) {}
  bool Restart() override {
    m_iAt = 0;
    if (FileOutcome rewound = m_Pass.pSpool->Rewind(); !rewound) {
      SaySpoolFailure(m_Pass.sFolder, rewound);
      return false;
    }
    return true;
  }
  int Next(T* const* ppOut, int nMax) override {
    const int n = static_cast<int>(std::min<std::int64_t>({nMax, kBlock, m_Pass.nFrames - m_iAt}));
    if (n <= 0) return 0;
    if constexpr (std::is_same_v<T, float>) {
      if (!m_Values.Next(n, ppOut)) {
        m_bFailed = true;
        return 0;
      }
    } else {
      if (!m_Values.Next(n, m_Floats.pointers.data())) {
        m_bFailed = true;
        return 0;
      }
      for (std::size_t ch = 0; ch < m_Pass.means.size(); ++ch)
        std::copy(m_Floats.pointers[ch], m_Floats.pointers[ch] + n, ppOut[ch]);
    }
    m_iAt += n;
    return n;
  }
  bool Finished() override {
    if (m_bFailed) SaySpoolFailure(m_Pass.sFolder, m_Values.outcome);
    return !m_bFailed;
  }
  void LetGo() override { m_Pass.pSpool.reset(); }

 private:
  SpooledPass m_Pass;
  MeanFreeValues m_Values;
  Planar<float> m_Floats;
  std::int64_t m_iAt = 0;
  bool m_bFailed = false;
};

enum class Written { Done, Silent, Failed };

// The sound the source holds (nFrames at iRate), scaled as the whole-sound route scales its results: read
// twice, for its peak and then for its samples. A sound that cannot be scaled is written as silence, or
// left unwritten when bSilentUnwritten (Silent).
template <class T>
Written WriteSourceSound(const RhythmRun& run, const SeamlessCo& envelope, SourceOf<T>& source, int nChannels,
                         std::int64_t nFrames, int iRate, bool bSilentUnwritten, TConsoleProgressBar* pBar) {
  ResultPeak<T> peak;
  Planar<T> block(nChannels);
  if (!source.Restart()) return Written::Failed;
  for (int n; (n = source.Next(block.pointers.data(), kBlock)) > 0;)
    for (int ch = 0; ch < nChannels; ++ch) peak.Add(block.pointers[ch], n);
  if (!source.Finished()) return Written::Failed;
  ResultScale<T> scale(nChannels, peak, run.output, DitherSeed(run.settings));
  if (bSilentUnwritten && !scale.IsUsable()) return Written::Silent;
  if (!source.Restart()) return Written::Failed;
  bool bShort = false;
  std::int64_t nWritten = 0;
  StartBar(pBar, "rhythm: writing");
  BlockFrames<T> frames(nChannels, scale, [&](int nWanted, T* const* ppOut) {
    ShowProgress(pBar, nWritten += nWanted, nFrames);
    std::vector<T*> at(ppOut, ppOut + nChannels);
    for (int nGot = 0; nGot < nWanted;) {
      const int n = source.Next(at.data(), nWanted - nGot);
      if (n <= 0) {
        bShort = true;
        for (int ch = 0; ch < nChannels; ++ch) std::fill(at[ch], at[ch] + (nWanted - nGot), T(0));
        break;
      }
      nGot += n;
      for (T*& p : at) p += n;
    }
  });
  const bool bWritten = WriteRunFiles(run, envelope, [&](SafeFileWriter* pWriter, std::string& sReason) {
    const bool bOk = pWriter ? WriteSoundTo(*pWriter, run.output, iRate, nChannels, nFrames, frames, sReason)
                             : WriteSound("-", run.output, iRate, nChannels, nFrames, frames);
    if (bShort && pWriter) sReason = "the input changed while it was read";
    return bOk && !bShort;
  });
  if (pBar) pBar->SetPosition(0);
  if (!bWritten) return Written::Failed;
  WarnClipped(scale.Clipped());
  return Written::Done;
}

}  // namespace

void ShowProgress(TConsoleProgressBar* pBar, std::int64_t nDone, std::int64_t nExpected, int iFrom, int iTo) {
  if (!pBar || nExpected <= 0) return;
  const int iAt = iFrom + static_cast<int>((iTo - iFrom) * std::min<std::int64_t>(nDone, nExpected) / nExpected);
  if (iAt == pBar->Position()) return;  // drawn already
  pBar->SetPosition(iAt);
  pBar->Repaint();
}

void StartBar(TConsoleProgressBar* pBar, const std::string& sLabel) {
  if (!pBar) return;
  pBar->SetLabel(sLabel);
  pBar->SetMax(1000);
}

std::unique_ptr<PassSource> SpooledSource(SpooledPass pass) {
  return std::make_unique<SpoolSource<double>>(std::move(pass));
}

std::unique_ptr<SourceOf<float>> SpooledValues(SpooledPass pass) {
  return std::make_unique<SpoolSource<float>>(std::move(pass));
}

namespace {

// The stream's settings for a pass, its modulator drawn, and the parts its values are spooled in; false
// after a message.
bool StreamSetupFor(const RhythmRun& run, int nChannels, int iRate, std::int64_t nEachFrames,
                    RhythmStreamSetup& setup, Block& modulator, int& nSpoolParts) {
  setup.nChannels = nChannels;
  setup.eLink = nEachFrames >= 0 ? ChannelLink::Each : ChannelLink::All;
  setup.nFrames = nEachFrames;
  setup.dFs = iRate;
  double dModFreq = run.settings.fModFreq, dModBand = run.settings.fModBand;
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  if (RhythmCommand::PrepareForStream(iRate, run.settings.input, dModFreq, dModBand, answerFromOptions, nullptr,
                                      GeneratorSeeding::ContinueSequence, setup.params,
                                      modulator) != RhythmOutcome::Done)
    return false;
  // The spooling and the reading run on threads of their own beside the stream's: with many threads the
  // stream takes as many fewer (the spooling's parts count as two), so that the pass as a whole keeps to
  // the count asked for. A thread the host preempts holds up the end of every block, so one too many costs
  // more than one too few. Under an address-space limit the parts' stacks would take the writing's room.
  nSpoolParts = setup.params.iThreads >= kSpoolPartsFrom && !AddressSpaceLimit::Set() ? kSpoolParts : 1;
  const int nSide = nSpoolParts > 1 ? kSideThreads + 2 : kSideThreads;
  if (setup.params.iThreads > nSide + 2) setup.params.iThreads -= nSide;
  return true;
}

// Each channel's extremes and whether it holds a NaN: the mean's removal rounds (double) v - mean to
// single precision, which keeps the order of the values, so the peaks after it are those of the
// extremes after it.
struct ChannelExtremes {
  explicit ChannelExtremes(int nChannels) : highest(nChannels), lowest(nChannels), holdsNaN(nChannels) { Clear(); }
  void Add(int ch, const float* p, int n) {
    float fHigh = highest[ch], fLow = lowest[ch];
    bool bNaN = false;
    for (int f = 0; f < n; ++f) {
      fHigh = p[f] > fHigh ? p[f] : fHigh;
      fLow = p[f] < fLow ? p[f] : fLow;
      bNaN |= p[f] != p[f];
    }
    highest[ch] = fHigh;
    lowest[ch] = fLow;
    if (bNaN) holdsNaN[ch] = true;
  }
  // Those of values that follow this one's, as Add would leave them: the first of equal extremes stays.
  void Follow(const ChannelExtremes& later) {
    for (std::size_t ch = 0; ch < highest.size(); ++ch) {
      highest[ch] = later.highest[ch] > highest[ch] ? later.highest[ch] : highest[ch];
      lowest[ch] = later.lowest[ch] < lowest[ch] ? later.lowest[ch] : lowest[ch];
      if (later.holdsNaN[ch]) holdsNaN[ch] = true;
    }
  }
  void Clear() {
    std::fill(highest.begin(), highest.end(), -INFINITY);
    std::fill(lowest.begin(), lowest.end(), INFINITY);
    std::fill(holdsNaN.begin(), holdsNaN.end(), false);
  }
  // Whether some channel's values so far differ by more than the mean's removal could ever leave as its
  // residue, whatever follows: the pass's peak after the removal is then at least half that difference.
  bool ShowSound() const {
    for (std::size_t ch = 0; ch < highest.size(); ++ch) {
      const float fSpread = highest[ch] - lowest[ch];
      if (std::isfinite(fSpread) && fSpread > 1e-30f &&
          fSpread > 1e-4f * std::max(std::fabs(highest[ch]), std::fabs(lowest[ch])))
        return true;
    }
    return false;
  }
  std::vector<float> highest, lowest;
  std::vector<bool> holdsNaN;
};

// Each channel's mean from its sum, which channels are only the removal's residue, and the peak of what
// is left; false after a message when a value is not finite.
bool MeansAndPeak(const std::vector<double>& sums, const ChannelExtremes& extremes, SpooledPass& pass) {
  const int nChannels = static_cast<int>(sums.size());
  pass.means.assign(nChannels, 0.0);
  for (int ch = 0; ch < nChannels; ++ch) pass.means[ch] = sums[ch] / static_cast<double>(pass.nFrames);
  pass.residue.assign(nChannels, false);
  for (int ch = 0; ch < nChannels; ++ch) {
    // The extremes after the mean's removal, rounded as RemoveMean rounds every value.
    float after[2] = {extremes.highest[ch], extremes.lowest[ch]};
    float fUnused0 = 0, fUnused1 = 0;
    RemoveMean(after, 2, pass.means[ch], fUnused0, fUnused1);
    const float fPeakBefore = PeakWith(PeakWith(0.0f, extremes.highest[ch]), extremes.lowest[ch]);
    const float fPeakAfter = PeakWith(PeakWith(0.0f, after[0]), after[1]);
    pass.residue[ch] = IsMeanResidue(sums[ch], fPeakBefore, fPeakAfter);
    if (pass.residue[ch]) continue;
    if (extremes.holdsNaN[ch] || !std::isfinite(after[0]) || !std::isfinite(after[1])) {
      SayNotFinite();
      return false;
    }
    pass.peak.tMax = std::max(pass.peak.tMax, after[0]);
    pass.peak.tMin = std::min(pass.peak.tMin, after[1]);
  }
  return true;
}

}  // namespace

namespace {

// A pass's blocks of values into its spool, interleaved where there are channels, and their extremes so
// far. In parts side by side (nParts > 1, long blocks): each part's extremes are followed in the parts'
// order, the same as one walk over the block.
class BlockSpooler {
 public:
  BlockSpooler(ValueSpool& spool, int nChannels, int nParts, std::vector<float>& interleaved)
      : m_Spool(spool), m_nChannels(nChannels), m_nParts(nParts), m_Interleaved(interleaved), m_Extremes(nChannels) {
    if (nParts <= 1) return;
    m_pParts = std::make_unique<PartsPool>();
    m_PartExtremes.assign(static_cast<std::size_t>(nParts), ChannelExtremes(nChannels));
  }

  // Channel k's n values from ppOut[k].
  FileOutcome Put(const float* const* ppOut, int n) {
    const std::size_t nValues = static_cast<std::size_t>(n) * m_nChannels;
    const float* pValues = m_nChannels > 1 ? m_Interleaved.data() : ppOut[0];
    const int nParts = m_pParts ? PartsFor(m_nParts, n, kLeastSpoolPart) : 1;
    if (nParts <= 1) {
      FramesOf(ppOut, m_Extremes, 0, n);
      return m_Spool.Append(pValues, nValues);
    }
    std::uint64_t iFirst = 0;
    if (FileOutcome reserved = m_Spool.Reserve(iFirst); !reserved) return reserved;
    FileOutcome partPut[kSpoolParts];
    m_pParts->Run(nParts, n, [&](int iPart, int f0, int f1) {
      m_PartExtremes[iPart].Clear();
      FramesOf(ppOut, m_PartExtremes[iPart], f0, f1);
      const std::size_t i0 = static_cast<std::size_t>(f0) * m_nChannels;
      partPut[iPart] = m_Spool.PutAt(iFirst + i0, pValues + i0, static_cast<std::size_t>(f1 - f0) * m_nChannels);
    });
    FileOutcome put;
    for (int k = 0; k < nParts; ++k) {
      m_Extremes.Follow(m_PartExtremes[k]);
      if (!partPut[k] && put) put = partPut[k];
    }
    if (put) m_Spool.Commit(nValues);
    return put;
  }

  const ChannelExtremes& Extremes() const { return m_Extremes; }

 private:
  // Frames [f0, f1): their extremes into into's, their values interleaved where there are channels.
  void FramesOf(const float* const* ppOut, ChannelExtremes& into, int f0, int f1) {
    for (int ch = 0; ch < m_nChannels; ++ch) {
      const float* p = ppOut[ch];
      into.Add(ch, p + f0, f1 - f0);
      if (m_nChannels > 1)
        for (int f = f0; f < f1; ++f) m_Interleaved[static_cast<std::size_t>(f) * m_nChannels + ch] = p[f];
    }
  }

  ValueSpool& m_Spool;
  int m_nChannels;
  int m_nParts;
  std::vector<float>& m_Interleaved;
  ChannelExtremes m_Extremes;
  std::unique_ptr<PartsPool> m_pParts;
  std::vector<ChannelExtremes> m_PartExtremes;
};

// Planar blocks left unset: their pages are first written by the threads that fill them (the reading,
// the stream's workers) rather than all zeroed beforehand on the pass's thread.
template <class T>
struct UnsetPlanar {
  UnsetPlanar(int nChannels, int nFrames) {
    for (int ch = 0; ch < nChannels; ++ch) {
      data.emplace_back(new T[static_cast<std::size_t>(nFrames)]);
      pointers.push_back(data.back().get());
    }
  }
  std::vector<std::unique_ptr<T[]>> data;
  std::vector<T*> pointers;
};

// The stream and the blocks of a pass. Two blocks each way: the stream works on one while another thread
// spools the values before and reads the frames after.
template <class T>
struct PassHeld {
  PassHeld(const RhythmStreamSetup& setup, const SeamlessCo& envelope, const Block& modulator, int nChannels,
           int nBlockFrames)
      : stream(setup, envelope, modulator), nBlock(nBlockFrames),
        ins{UnsetPlanar<T>(nChannels, nBlock), UnsetPlanar<T>(nChannels, nBlock)},
        outs{UnsetPlanar<float>(nChannels, nBlock), UnsetPlanar<float>(nChannels, nBlock)},
        interleaved(nChannels > 1 ? static_cast<std::size_t>(nBlock) * nChannels : 0) {}
  RhythmStream<T> stream;
  int nBlock;
  UnsetPlanar<T> ins[2];
  UnsetPlanar<float> outs[2];
  std::vector<float> interleaved;
};

// Lets what p holds go on another thread, of a small stack (a full-sized one would take room a tight
// address space leaves the writing's buffers); here when no thread is to be had.
template <class Held>
SmallStackThread LetGoAside(std::unique_ptr<Held> p) {
  try {
    return SmallStackThread([pHeld = std::shared_ptr<Held>(std::move(p))]() mutable { pHeld.reset(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return {};
}

// What a pass held: joining the stream's threads and giving back its memory take milliseconds that the
// writing need not wait for. Here under a limit on the address space, where the writing's first buffers
// want that room and would race the thread for it.
template <class T>
SmallStackThread GiveUp(std::unique_ptr<PassHeld<T>> pHeld) {
  if (AddressSpaceLimit::Set()) return {};  // pHeld goes here
  return LetGoAside(std::move(pHeld));
}

}  // namespace

template <class T>
bool SpoolPass(const RhythmRun& run, SourceOf<T>& source, int nChannels, int iRate, std::int64_t nEachFrames,
               SeamlessCo& envelope, std::int64_t nExpected, TConsoleProgressBar* pBar, SpooledPass& pass) {
  RhythmStreamSetup setup;
  Block modulator;
  int nSpoolParts = 1;
  if (!StreamSetupFor(run, nChannels, iRate, nEachFrames, setup, modulator, nSpoolParts)) return false;
  pass.pSpool = std::make_unique<ValueSpool>();
  ValueSpool& spool = *pass.pSpool;
  if (FileOutcome opened = spool.Open(pass.sFolder, nSpoolParts); !opened) {
    SaySpoolFailure(pass.sFolder, opened, false);
    return false;
  }
  if (!source.Restart()) return false;
  // What the pass holds: given up on another thread once it is done (see PassHeld).
  auto pHeld = std::make_unique<PassHeld<T>>(setup, envelope, modulator, nChannels, PassBlockFrames(nChannels));
  RhythmStream<T>& stream = pHeld->stream;
  const int nBlock = pHeld->nBlock;
  UnsetPlanar<T>* const ins = pHeld->ins;
  UnsetPlanar<float>* const outs = pHeld->outs;
  std::vector<float>& interleaved = pHeld->interleaved;
  // A block of the source's frames, as many as it has up to nBlock.
  const auto fill = [&](UnsetPlanar<T>& in) {
    std::vector<T*> at = in.pointers;
    int nGot = 0;
    for (int n; nGot < nBlock && (n = source.Next(at.data(), nBlock - nGot)) > 0;) {
      nGot += n;
      for (T*& p : at) p += n;
    }
    return nGot;
  };
  BlockSpooler spooler(spool, nChannels, nSpoolParts, interleaved);
  bool bSounds = false;
  const auto spoolOut = [&](const UnsetPlanar<float>& out, int n) {
    const FileOutcome put = spooler.Put(out.pointers.data(), n);
    if (!bSounds && spooler.Extremes().ShowSound()) {
      bSounds = true;
      source.PassSounds();
    }
    return put;
  };
  // Block k goes through the stream while one other thread spools block k - 1's values and another
  // reads block k + 1; the source and the spool are each used by one thread at a time.
  int nIn = fill(ins[0]), nOutBefore = 0, nInAfter = 0, k = 0;
  FileOutcome put;
  for (; nIn > 0; k ^= 1) {
    const auto spoolWork = [&, k] {
      if (nOutBefore > 0) put = spoolOut(outs[k ^ 1], nOutBefore);
    };
    const auto readWork = [&, k] { nInAfter = fill(ins[k ^ 1]); };
    std::future<void> spooling, reading;
    try {
      spooling = std::async(std::launch::async, spoolWork);
      reading = std::async(std::launch::async, readWork);
    } catch (const std::system_error&) {  // no thread to be had: the same work after the stream's
    }
    const int nOut = stream.Process(ins[k].pointers.data(), nIn, outs[k].pointers.data());
    if (spooling.valid())
      spooling.get();
    else
      spoolWork();
    if (reading.valid())
      reading.get();
    else if (put)
      readWork();
    if (!put) {
      SaySpoolFailure(pass.sFolder, put);
      return false;
    }
    ShowProgress(pBar, stream.FramesIn(), nExpected);
    nOutBefore = nOut;
    nIn = nInAfter;
  }
  if (nOutBefore > 0) put = spoolOut(outs[k ^ 1], nOutBefore);
  if (!put) {
    SaySpoolFailure(pass.sFolder, put);
    return false;
  }
  if (!source.Finished()) return false;
  for (int nOut; (nOut = stream.Finish(outs[0].pointers.data(), nBlock)) > 0;)
    if (put = spoolOut(outs[0], nOut); !put) {
      SaySpoolFailure(pass.sFolder, put);
      return false;
    }
  pass.nFrames = stream.FramesIn();
  if (nEachFrames >= 0 && pass.nFrames != nEachFrames) {
    Messages().FileErrorBox("Can not load ", run.sIn, "it changed while it was read");
    return false;
  }
  envelope.SetSeam(stream.Seam());

  std::vector<double> sums(nChannels);
  for (int ch = 0; ch < nChannels; ++ch) sums[ch] = stream.Sum(ch);
  pass.heldGone = GiveUp(std::move(pHeld));
  if (FileOutcome rewound = spool.Rewind(); !rewound) {  // the writing ends here
    SaySpoolFailure(pass.sFolder, rewound);
    return false;
  }
  if (pBar) pBar->SetPosition(0);
  return MeansAndPeak(sums, spooler.Extremes(), pass);
}

template bool SpoolPass<double>(const RhythmRun&, SourceOf<double>&, int, int, std::int64_t, SeamlessCo&,
                                std::int64_t, TConsoleProgressBar*, SpooledPass&);
template bool SpoolPass<std::int16_t>(const RhythmRun&, SourceOf<std::int16_t>&, int, int, std::int64_t,
                                      SeamlessCo&, std::int64_t, TConsoleProgressBar*, SpooledPass&);

int RunFullResolutionPasses(RhythmRun& run, std::int64_t kFirst, std::unique_ptr<PassSource> pSource,
                            int nChannels, int iRate, std::int64_t nEachFrames, std::int64_t nFrames,
                            SeamlessCo& envelope, TConsoleProgressBar* pBar) {
  for (std::int64_t k = kFirst; k <= run.settings.iPasses; ++k) {
    StartBar(pBar, "rhythm " + std::to_string(k) + "/" + std::to_string(run.settings.iPasses));
    SpooledPass pass;
    if (!SpoolPass(run, *pSource, nChannels, iRate, nEachFrames, envelope, nFrames, pBar, pass)) {
      if (pBar) pBar->SetPosition(0);
      return ecBadInput;
    }
    nFrames = pass.nFrames;
    if (k == run.settings.iPasses && run.output.iRate != 0) {
      // The last pass's values at the output's rate, whose peak is the one scaled.
      SpoolSource<float> values(std::move(pass));
      ResampledSource<float> resampled(values, nChannels, iRate, run.output.iRate, nFrames);
      const Written eWritten = WriteSourceSound<float>(run, envelope, resampled, nChannels, resampled.Frames(),
                                                       run.output.iRate, true, pBar);
      if (eWritten != Written::Silent) return eWritten == Written::Done ? ecOk : ecBadInput;
      SaySilent(k);
      break;
    }
    const ResultScale<float> check(nChannels, pass.peak, run.output, DitherSeed(run.settings));
    if (!check.IsUsable()) {
      SaySilent(k);
      continue;
    }
    if (k < run.settings.iPasses) {
      pSource = SpooledSource(std::move(pass));
      continue;
    }
    // The last pass's values read back once more, the means removed, scaled and written.
    ResultScale<float> scale(nChannels, pass.peak, run.output, DitherSeed(run.settings));
    if (FileOutcome rewound = pass.pSpool->Rewind(); !rewound) {
      SaySpoolFailure(pass.sFolder, rewound);
      return ecBadInput;
    }
    std::int64_t nWritten = 0;
    std::atomic<int> iFd{-1};  // the file written, for its pages to go to the disc as they come
    WriteBack writeBack;
    StartBar(pBar, "rhythm: writing");
    SmallStackThread spoolGone;
    SpoolFrames frames(pass, scale, run.settings.input.iThreads, [&](int n) {
      ShowProgress(pBar, nWritten += n, nFrames);
      // The file's size, not its offset: the offset's lock would wait for the writer's every write.
      struct stat st;
      if (const int i = iFd.load(std::memory_order_relaxed); i >= 0 && fstat(i, &st) == 0) writeBack.UpTo(st.st_size);
    });
    const bool bWritten = WriteRunFiles(run, envelope, [&](SafeFileWriter* pWriter, std::string& sReason) {
      if (pWriter) {
        writeBack.Follow(pWriter->Descriptor());
        iFd.store(pWriter->Descriptor(), std::memory_order_relaxed);
      }
      const bool bOk = pWriter ? WriteSoundTo(*pWriter, run.output, iRate, nChannels, nFrames, frames, sReason)
                               : WriteSound("-", run.output, iRate, nChannels, nFrames, frames);
      iFd.store(-1, std::memory_order_relaxed);
      writeBack.Stop();
      if (frames.Failed() && pWriter) sReason = frames.Failure().sCause;
      const bool bDone = bOk && !frames.Failed();
      // Read for the last time: the system frees its pages (a whole pass's values) during the commit.
      spoolGone = LetGoAside(std::move(pass.pSpool));
      return bDone;
    });
    if (pBar) pBar->SetPosition(0);
    if (!bWritten) return ecBadInput;
    WarnClipped(scale.Clipped());
    return ecOk;
  }
  Written eWritten;
  if (run.output.iRate != 0) {
    ResampledSource<double> resampled(*pSource, nChannels, iRate, run.output.iRate, nFrames);
    eWritten = WriteSourceSound<double>(run, envelope, resampled, nChannels, resampled.Frames(), run.output.iRate,
                                        false, pBar);
  } else {
    eWritten = WriteSourceSound<double>(run, envelope, *pSource, nChannels, nFrames, iRate, false, pBar);
  }
  return eWritten == Written::Done ? ecOk : ecBadInput;
}

}  // namespace streamed
